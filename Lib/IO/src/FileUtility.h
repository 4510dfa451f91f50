#pragma once
// Stateless path and file-system operations on CAppsString paths. File-system
// operations refuse empty and relative paths; failures are false results.
#include "CAppsString.h"
#include "Types.h"
#include "Vec.h"

// A file's modification time in UTC, field by field.
struct CFileDateTime {
    TInt32 year = 0;
    TInt32 month = 0;
    TInt32 day = 0;
    TInt32 hour = 0;
    TInt32 minute = 0;
    TInt32 second = 0;
};

class FileUtility {
public:
    // Every "/" and "\" becomes the native separator.
    static CAppsString convertSeparators(const CAppsString& path);
    // The platform's separator as a one-unit string.
    static const CAppsString& nativeSeparator();
    // Appends the native separator unless the path ends with "/" or "\".
    static CAppsString ensureTrailingSeparator(const CAppsString& path);
    // directory + one separator + name.
    static CAppsString join(const CAppsString& directory, const CAppsString& name);
    static bool isRelative(const CAppsString& path);

    // Names of the regular files (symbolic links left out, hidden ones
    // included), in the order the directory returns them. With `skipDotNames`
    // names starting with "." are left out. The list is cleared first.
    static bool getFileListing(const CAppsString& directory, Vec<CAppsString>& names, bool skipDotNames);
    // The same for subdirectories; "." and ".." are never listed.
    static bool getSubdirectoryListing(const CAppsString& directory, Vec<CAppsString>& names, bool skipDotNames);

    static bool fileExists(const CAppsString& path);
    static bool isReadOnly(const CAppsString& path);
    static bool directoryExists(const CAppsString& path);
    static bool fileSize(const CAppsString& path, TInt64& size);
    // Renames oldPath to newPath (note the order).
    static bool renameDirectory(const CAppsString& newPath, const CAppsString& oldPath);
    // Two empty paths are the same; otherwise both must exist and be one file.
    static bool isSameFile(const CAppsString& a, const CAppsString& b);
    // Leaves only the read permissions of a regular file.
    static bool makeReadOnly(const CAppsString& path);
    static bool deleteFile(const CAppsString& path);
    // Creates the directory and every missing parent.
    static bool createDirectory(const CAppsString& path);
    // Creates base/relative; `relative` must be relative and non-empty.
    static bool createSubdirectory(const CAppsString& base, const CAppsString& relative);
    // Deletes a directory with everything in it; a path containing ".." is refused.
    static bool deleteDirectoryTree(const CAppsString& path);
    // Creates the destination's parent directory when missing, then renames.
    static bool moveFile(const CAppsString& from, const CAppsString& to);
    // Copies `from` to `to` (note the order) in chunks of kCopyChunkSize bytes.
    static bool copyFile(const CAppsString& to, const CAppsString& from);
    // Copies the tree under `from` into `to`, leaving out hidden files and
    // directories and dot-names. On failure `errorText` (when given) names
    // the step and the path that failed.
    static bool copyDirectoryTree(const CAppsString& from, const CAppsString& to, CAppsString* errorText);
    // The file's last modification time in UTC; `out` is untouched on failure.
    static bool getFileDateTime(const CAppsString& path, CFileDateTime& out);

    static CAppsString documentsLocation();
    // Modal file dialogs; the chosen path, or empty when cancelled.
    static CAppsString fileSaveDialog(const CAppsString& filter, const CAppsString& directory);
    static CAppsString fileOpenDialog(const CAppsString& caption, const CAppsString& directory);
    // Appends the extension of the filter's first "*.ext" pattern unless the
    // name already ends with "." + ext; false when the filter has no pattern.
    static bool applyFilterExtension(CAppsString& fileName, const CAppsString& filter);
    // Index of the first extension e with fileName ending in "." + e (any
    // case), or -1.
    static TInt32 findExtension(const CAppsString& fileName, const Vec<CAppsString>& extensions);

    static constexpr TInt32 kCopyChunkSize = 8196;
};
