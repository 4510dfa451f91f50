/*
 * Implements FileUtility's static path and file-system helpers on top of Qt's QDir, QFile and
 * QFileInfo. Every path is turned to native separators through toQ before Qt sees it. Most
 * operations check isUsable first, so empty and relative paths fail without touching the disk.
 * Single-file copies go through CAppsFileReader and CAppsFileWriter. Tree copies walk
 * breadth-first over the listing helpers with a queue of source/destination pairs, while tree
 * deletion recurses depth-first through the same listings. Failures come back as false, and
 * copyDirectoryTree can also fill in a message.
 */
#include "FileUtility.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <deque>
#include <utility>

#include "AppsFileIO.h"

namespace {

const TUint16 kSlash = '/';
const TUint16 kBackslash = '\\';

// Mixed separators become native before any Qt call, so callers may pass either kind.
QString toQ(const CAppsString& path) {
    return FileUtility::convertSeparators(path).toQString();
}

// Non-empty and absolute: the paths the file-system operations accept.
bool isUsable(const CAppsString& path) {
    return !path.isEmpty() && !FileUtility::isRelative(path);
}

bool startsWithDot(const CAppsString& name) {
    return !name.isEmpty() && name[0] == '.';
}

// `path` cleaned and with symbolic links resolved as far as it exists, so that
// two spellings of one place compare equal.
QString resolvedPath(const CAppsString& path) {
    QString clean = QDir::cleanPath(QFileInfo(toQ(path)).absoluteFilePath());
    QString existing = clean;
    QString rest;
    // Climbs from the full path to the nearest existing ancestor and collects the missing tail.
    // For /a/b/c with only /a present, existing ends as /a and rest as "b/c".
    while (!QFileInfo::exists(existing)) {
        QFileInfo info(existing);
        rest = rest.isEmpty() ? info.fileName() : info.fileName() + '/' + rest;
        QString parent = info.absolutePath();
        // A root is its own parent, so the walk stops there even when nothing on the path exists.
        if (parent == existing) break;
        existing = parent;
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    // canonicalFilePath gives an empty string for a path that cannot be resolved, so the
    // uncanonical one is kept then.
    if (canonical.isEmpty()) canonical = existing;
    return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + '/' + rest);
}

// Is `inner` the directory `outer` or below it?
bool isSameOrInside(const CAppsString& inner, const CAppsString& outer) {
    QString a = resolvedPath(inner);
    QString b = resolvedPath(outer);
    // The added "/" keeps /data/ab from counting as inside /data/a; a root such as "/" already
    // ends with one.
    return a == b || a.startsWith(b.endsWith('/') ? b : b + '/');
}

void setError(CAppsString* errorText, const char* message, const CAppsString& path) {
    if (!errorText) return;
    CAppsString text(message);
    // The path follows the message, shown with native separators.
    text.insert(text.size(), FileUtility::convertSeparators(path));
    *errorText = text;
}

}  // namespace

CAppsString FileUtility::convertSeparators(const CAppsString& path) {
    // Takes the first unit of the separator string; the assert holds only where that separator is
    // "/" or "\".
    TUint16 native = nativeSeparator()[0];
    MCB_ASSERT(native == kSlash || native == kBackslash);
    TUint16 foreign = native == kSlash ? kBackslash : kSlash;
    CAppsString converted(path);
    for (TUint16& unit : converted)
        if (unit == foreign) unit = native;
    return converted;
}

const CAppsString& FileUtility::nativeSeparator() {
    static const CAppsString separator(CAppsString::fromQString(QString(QDir::separator())));
    return separator;
}

CAppsString FileUtility::ensureTrailingSeparator(const CAppsString& path) {
    // Either separator counts here, so a path ending in the non-native one is returned unchanged.
    if (!path.isEmpty() && (path.last() == kSlash || path.last() == kBackslash)) return path;
    CAppsString result(path);
    result.append(nativeSeparator()[0]);
    return result;
}

CAppsString FileUtility::join(const CAppsString& directory, const CAppsString& name) {
    CAppsString result = ensureTrailingSeparator(directory);
    TInt32 skip = 0;
    while (skip < name.size() && (name[skip] == kSlash || name[skip] == kBackslash)) ++skip;
    result.insert(result.size(), name.substring(skip, name.size() - skip));
    return result;
}

bool FileUtility::isRelative(const CAppsString& path) {
    return QFileInfo(toQ(path)).isRelative();
}

bool FileUtility::getFileListing(const CAppsString& directory, Vec<CAppsString>& names, bool skipDotNames) {
    if (!isUsable(directory)) return false;
    // The list is cleared only after the path check. An empty or relative directory leaves the old
    // contents, while a missing one returns with the list empty.
    names.clear();
    QDir dir(toQ(directory));
    if (!dir.exists()) return false;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (!entry.isFile()) continue;
        CAppsString name = CAppsString::fromQString(entry.fileName());
        MCB_ASSERT(name != CAppsString(".."));
        if (skipDotNames && startsWithDot(name)) continue;
        names.append(name);
    }
    return true;
}

bool FileUtility::getSubdirectoryListing(const CAppsString& directory, Vec<CAppsString>& names, bool skipDotNames) {
    if (!isUsable(directory)) return false;
    names.clear();
    QDir dir(toQ(directory));
    if (!dir.exists()) return false;
    const QStringList entries =
        dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString& entry : entries) {
        CAppsString name = CAppsString::fromQString(entry);
        if (name == CAppsString("..")) continue;
        if (skipDotNames && startsWithDot(name)) continue;
        names.append(name);
    }
    return true;
}

bool FileUtility::fileExists(const CAppsString& path) {
    return isUsable(path) && QFile::exists(toQ(path));
}

bool FileUtility::isReadOnly(const CAppsString& path) {
    // A missing file is not read-only; only an existing file this process cannot write is.
    return fileExists(path) && !QFileInfo(toQ(path)).isWritable();
}

bool FileUtility::directoryExists(const CAppsString& path) {
    return isUsable(path) && QDir(toQ(path)).exists();
}

bool FileUtility::fileSize(const CAppsString& path, TInt64& size) {
    if (!isUsable(path)) return false;
    QFileInfo info(toQ(path));
    if (!info.exists()) return false;
    size = info.size();
    return true;
}

bool FileUtility::renameDirectory(const CAppsString& newPath, const CAppsString& oldPath) {
    if (!isUsable(newPath) || !isUsable(oldPath)) return false;
    return QDir().rename(toQ(oldPath), toQ(newPath));
}

bool FileUtility::isSameFile(const CAppsString& a, const CAppsString& b) {
    // Exactly one empty path gives false, and two empty paths give true.
    if (a.isEmpty() || b.isEmpty()) return a.isEmpty() && b.isEmpty();
    if (!fileExists(a) || !fileExists(b)) return false;
    return QFileInfo(toQ(a)) == QFileInfo(toQ(b));
}

bool FileUtility::makeReadOnly(const CAppsString& path) {
    if (!isUsable(path)) return false;
    QFileInfo info(toQ(path));
    if (!info.exists() || !info.isFile()) return false;
    // Sets the permissions to read-only for owner, user, group and others, so write and execute
    // bits are removed.
    return QFile::setPermissions(info.filePath(),
                                 QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther);
}

bool FileUtility::deleteFile(const CAppsString& path) {
    return isUsable(path) && QFile::remove(toQ(path));
}

bool FileUtility::createDirectory(const CAppsString& path) {
    return isUsable(path) && QDir().mkpath(toQ(path));
}

bool FileUtility::createSubdirectory(const CAppsString& base, const CAppsString& relative) {
    if (!isUsable(base) || relative.isEmpty() || !isRelative(relative)) return false;
    return createDirectory(join(base, relative));
}

bool FileUtility::deleteDirectoryTree(const CAppsString& path) {
    // Any "..", even inside a name such as "a..b", refuses the whole call.
    if (!isUsable(path) || path.find(CAppsString("..")) >= 0) return false;
    Vec<CAppsString> names;
    // Files go first, then each subdirectory recursively, so that rmdir runs last on a directory
    // that should then be empty.
    if (!getFileListing(path, names, false)) return false;
    for (const CAppsString& name : names)
        if (!deleteFile(join(path, name))) return false;
    // The names vector is reused; the listing clears it before filling it again.
    if (!getSubdirectoryListing(path, names, false)) return false;
    for (const CAppsString& name : names) {
        if (name == CAppsString(".") || name == CAppsString("..")) return false;
        if (!deleteDirectoryTree(join(path, name))) return false;
    }
    return QDir().rmdir(toQ(path));
}

bool FileUtility::moveFile(const CAppsString& from, const CAppsString& to) {
    if (!isUsable(from) || !isUsable(to)) return false;
    QString target = toQ(to);
    // mkpath also succeeds when the parent already exists, so only a parent that cannot be created
    // stops the rename.
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) return false;
    return QFile::rename(toQ(from), target);
}

bool FileUtility::copyFile(const CAppsString& to, const CAppsString& from) {
    if (!isUsable(to) || !isUsable(from)) return false;
    // Opening the writer truncates: copying a file onto itself would empty it.
    if (isSameFile(to, from)) return false;
    CAppsFileReader reader;
    CAppsFileWriter writer;
    // Both objects close in their destructors on every return path. The reader opens first, so a
    // missing source never truncates the destination.
    if (!reader.open(from) || !writer.open(to)) return false;
    Vec<signed char> buffer;
    buffer.resize(kCopyChunkSize);
    // Steps through the length known at the start. A 20000-byte file with kCopyChunkSize 8196
    // copies 8196, 8196 and then 3608 bytes. An empty file skips the loop and leaves an empty
    // destination.
    for (TInt64 remaining = reader.length(); remaining >= 1;) {
        TInt32 chunk = TInt32(std::min<TInt64>(remaining, kCopyChunkSize));
        if (!reader.readBytes(buffer.data(), chunk) || !writer.writeByteBufferToFile(buffer.data(), chunk))
            return false;
        remaining -= chunk;
    }
    return writer.flush();
}

bool FileUtility::copyDirectoryTree(const CAppsString& from, const CAppsString& to, CAppsString* errorText) {
    // A destination inside the source would be copied into itself without end.
    if (!isUsable(from) || !isUsable(to) || isSameOrInside(to, from)) {
        if (errorText) *errorText = CAppsString("Invalid parameters");
        return false;
    }
    // Pairs of source and destination directories, each ending in a separator, processed
    // breadth-first.
    std::deque<std::pair<CAppsString, CAppsString>> queue;
    queue.emplace_back(ensureTrailingSeparator(from), ensureTrailingSeparator(to));
    // The root destination is created here, and each subdirectory's destination is created before
    // its pair is queued, so every popped destination already exists.
    if (!directoryExists(queue.front().second) && !createDirectory(queue.front().second)) {
        setError(errorText, "Could not create directory: ", queue.front().second);
        return false;
    }
    Vec<CAppsString> names;
    while (!queue.empty()) {
        // Copied out before pop_front, which destroys the element a reference would point into.
        const CAppsString source = queue.front().first;
        const CAppsString destination = queue.front().second;
        queue.pop_front();
        if (!getFileListing(source, names, true)) {
            setError(errorText, "Could not list files from: ", source);
            return false;
        }
        for (const CAppsString& name : names) {
            CAppsString sourceFile = join(source, name);
            // The listing already dropped names starting with a dot; this also skips files the
            // platform marks hidden by other means.
            if (QFileInfo(toQ(sourceFile)).isHidden()) continue;
            if (!copyFile(join(destination, name), sourceFile)) {
                setError(errorText, "Could not copy file: ", sourceFile);
                return false;
            }
        }
        if (!getSubdirectoryListing(source, names, true)) {
            setError(errorText, "Could not list subdirectories from: ", source);
            return false;
        }
        for (const CAppsString& name : names) {
            CAppsString sourceDir = ensureTrailingSeparator(join(source, name));
            if (QFileInfo(toQ(sourceDir)).isHidden()) continue;
            CAppsString destinationDir = ensureTrailingSeparator(join(destination, name));
            if (!directoryExists(destinationDir) && !createDirectory(destinationDir)) {
                setError(errorText, "Could not create directory: ", destinationDir);
                return false;
            }
            queue.emplace_back(sourceDir, destinationDir);
        }
    }
    return true;
}

bool FileUtility::getFileDateTime(const CAppsString& path, CFileDateTime& out) {
    if (!fileExists(path)) return false;
    // Converting to UTC before splitting keeps the fields independent of the local time zone.
    QDateTime modified = QFileInfo(toQ(path)).lastModified().toTimeSpec(Qt::UTC);
    out.year = modified.date().year();
    out.month = modified.date().month();
    out.day = modified.date().day();
    out.hour = modified.time().hour();
    out.minute = modified.time().minute();
    out.second = modified.time().second();
    return true;
}

CAppsString FileUtility::documentsLocation() {
    // QStandardPaths gives an empty string when it cannot determine the location.
    return CAppsString::fromQString(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

CAppsString FileUtility::fileSaveDialog(const CAppsString& filter, const CAppsString& directory) {
    QString caption = QCoreApplication::translate("FileUtility", "Save As", "Title for the save file dialog");
    return CAppsString::fromQString(
        QFileDialog::getSaveFileName(nullptr, caption, directory.toQString(), filter.toQString(), nullptr));
}

CAppsString FileUtility::fileOpenDialog(const CAppsString& caption, const CAppsString& directory) {
    // An empty caption falls back to the translated default title.
    QString title = caption.isEmpty()
                        ? QCoreApplication::translate("FileUtility", "Open", "Title for the open file dialog")
                        : caption.toQString();
    return CAppsString::fromQString(QFileDialog::getOpenFileName(nullptr, title, directory.toQString()));
}

bool FileUtility::applyFilterExtension(CAppsString& fileName, const CAppsString& filter) {
    // For the filter "Images (*.png *.jpg)" and the name "photo", the search finds "*.png", stops
    // at the blank and yields "photo.png". The name "photo.png" stays as it is.
    TInt32 star = filter.find(CAppsString("*."));
    if (star < 0) return false;
    TInt32 first = star + 2;
    TInt32 close = filter.find(CAppsString(")"), first);
    // The search for ")" starts after the pattern, so a filter without a closing parenthesis after
    // it is rejected.
    if (close < 0) return false;
    // The first pattern ends at ")" or at the blank or ";" before the next one.
    TInt32 end = first;
    while (end < close && filter[end] != ' ' && filter[end] != ';') ++end;
    CAppsString extension = filter.substring(first, end - first);
    // "*.*" and the like name no extension to add.
    if (extension.isEmpty() || extension.indexOf('*') >= 0 || extension.indexOf('?') >= 0) return true;
    CAppsString dotted(".");
    dotted.insert(1, extension);
    if (!fileName.endsWith(dotted)) fileName.insert(fileName.size(), dotted);
    return true;
}

TInt32 FileUtility::findExtension(const CAppsString& fileName, const Vec<CAppsString>& extensions) {
    // The list order decides overlapping matches: "a.tar.gz" with ["gz", "tar.gz"] returns 0.
    for (TInt32 i = 0; i < extensions.size(); ++i) {
        CAppsString dotted(".");
        dotted.insert(1, extensions[i]);
        if (fileName.endsWith(dotted, 0)) return i;
    }
    return -1;
}
