/*
 * Every operation first resolves the application's path by checking it against the rules and
 * joining it to the directory. When that fails, it returns null or false before touching the disk;
 * otherwise it hands the resolved paths to the file utilities. The streams opened here come back
 * as raw pointers that the caller then owns.
 */
#include "ApplicationFiles.h"

#include <memory>

#include "FileStreams.h"
#include "FileUtility.h"

ApplicationFiles::ApplicationFiles(const CAppsString& applicationDirectory) : mDirectory(applicationDirectory) {}

bool ApplicationFiles::passesPathRules(const CAppsString& path) {
    // E.g. "saves/slot1.dat" passes, while "../x", "c:x" and "a|b" fail; find gives a negative
    // index when ".." is absent.
    return !path.isEmpty() && path.find(CAppsString("..")) < 0 && path.indexOf(':') < 0 && path.indexOf('|') < 0;
}

bool ApplicationFiles::resolve(const CAppsString& path, CAppsString& resolved) const {
    if (!passesPathRules(path)) return false;
    // `resolved` is written only once the rules pass, so a failing path leaves it untouched.
    resolved = FileUtility::join(mDirectory, FileUtility::convertSeparators(path));
    return true;
}

VANTEL::FileOutputStream* ApplicationFiles::openFileForWriting(const CAppsString& path, TInt32 mode) const {
    CAppsString resolved;
    if (!resolve(path, resolved)) return nullptr;
    // Appending opens the file as it is and starts after its bytes. (Reading
    // them and writing them back after truncating would lose them whenever the
    // write-back failed, and leave the file empty on disk until then.)
    auto stream = std::make_unique<VANTEL::FileOutputStream>();
    // Mode 1 (kTruncateMode) opens the file emptied; any other mode, 0 or 2 alike, keeps its bytes
    // and appends.
    const bool opened = mode == kTruncateMode ? stream->open(resolved) : stream->openForAppending(resolved);
    // On failure the unique_ptr deletes the stream; on success ownership passes to the caller.
    return opened ? stream.release() : nullptr;
}

VANTEL::FileInputStream* ApplicationFiles::openFileForReading(const CAppsString& path) const {
    CAppsString resolved;
    if (!resolve(path, resolved)) return nullptr;
    auto stream = std::make_unique<VANTEL::FileInputStream>();
    if (!stream->open(resolved)) return nullptr;
    return stream.release();
}

bool ApplicationFiles::deleteFile(const CAppsString& path) const {
    CAppsString resolved;
    // The existence check makes an absent file return false without asking the utility to delete
    // it.
    return resolve(path, resolved) && FileUtility::fileExists(resolved) && FileUtility::deleteFile(resolved);
}

bool ApplicationFiles::fileExists(const CAppsString& path) const {
    CAppsString resolved;
    return resolve(path, resolved) && FileUtility::fileExists(resolved);
}

bool ApplicationFiles::moveFile(const CAppsString& from, const CAppsString& to) const {
    CAppsString source, target;
    // Both paths must pass the rules before anything is moved.
    return resolve(from, source) && resolve(to, target) && FileUtility::moveFile(source, target);
}

bool ApplicationFiles::listDirectory(const CAppsString& path, Vec<CAppsString>& files,
                                     Vec<CAppsString>& directories) const {
    CAppsString resolved;
    if (!resolve(path, resolved)) return false;
    // The names are listed into locals first, so a failed listing leaves `files` and `directories`
    // as they were; on success the new names are appended after whatever the vectors already hold.
    Vec<CAppsString> fileNames, directoryNames;
    if (!FileUtility::getFileListing(resolved, fileNames, true) ||
        !FileUtility::getSubdirectoryListing(resolved, directoryNames, true))
        return false;
    for (const CAppsString& name : fileNames) files.append(name);
    for (const CAppsString& name : directoryNames) directories.append(name);
    return true;
}

bool ApplicationFiles::createDirectory(const CAppsString& path) const {
    CAppsString resolved;
    return resolve(path, resolved) && FileUtility::createDirectory(resolved);
}

bool ApplicationFiles::deleteDirectory(const CAppsString& path) const {
    CAppsString resolved;
    return resolve(path, resolved) && FileUtility::deleteDirectoryTree(resolved);
}

bool ApplicationFiles::renameDirectory(const CAppsString& oldPath, const CAppsString& newPath) const {
    CAppsString source, target;
    return resolve(oldPath, source) && resolve(newPath, target) && FileUtility::renameDirectory(target, source);
}

bool ApplicationFiles::directoryExists(const CAppsString& path) const {
    CAppsString resolved;
    return resolve(path, resolved) && FileUtility::directoryExists(resolved);
}
