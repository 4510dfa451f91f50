/*
 * Builds the absolute path of a file the application names, inside the application directory, with
 * native separators and no doubled ones.
 */
#include "DLLServices.h"

#include "FileUtility.h"

OString DLLServicesImpl::resolveApplicationPath(const OString& path) {
    CAppsString relative = FileUtility::convertSeparators(path.toCAppsString());
    const CAppsString& separator = FileUtility::nativeSeparator();
    CAppsString doubled = separator;
    // The doubled separator is the first separator character written twice; for example "/" gives
    // "//".
    doubled.append(separator[0]);
    // One pass turns "///" into "//", so repeat until none is left.
    while (relative.find(doubled) >= 0) relative.replaceAll(doubled, separator);
    const CAppsString joined = FileUtility::join(mServices.getApplicationDirectory(), relative);
    return OString::fromCAppsString(FileUtility::convertSeparators(joined));
}
