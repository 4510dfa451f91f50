#pragma once
// The host's file services. Every path is relative to the application
// directory; a path that is empty or contains "..", ":" or "|" is refused and
// the operation returns its failure value (false or null) without touching
// anything.
//
// Loadable extensions receive this interface, so the order of the virtual
// operations below is part of their binary interface: add nothing in between.
#include "CAppsString.h"
#include "Types.h"
#include "Vec.h"

namespace VANTEL {
class FileInputStream;
class FileOutputStream;
}  // namespace VANTEL

class FileSystemServices {
public:
    virtual ~FileSystemServices() = default;

    // Mode 1 creates or truncates the file; any other mode keeps what the file
    // holds and positions the stream after it, so that writes append. Null on
    // failure. The caller owns the stream.
    virtual VANTEL::FileOutputStream* openFileForWriting(const CAppsString& path, TInt32 mode) = 0;
    // Null on failure. The caller owns the stream.
    virtual VANTEL::FileInputStream* openFileForReading(const CAppsString& path) = 0;
    // True when the file existed and is gone.
    virtual bool deleteFile(const CAppsString& path) = 0;
    virtual bool fileExists(const CAppsString& path) = 0;
    // A slot without function; always false.
    virtual bool reservedFileService() = 0;
    // Creates the destination's parent directory when missing.
    virtual bool moveFile(const CAppsString& from, const CAppsString& to) = 0;
    // Appends the names of the files and of the subdirectories (names starting
    // with "." left out, in listing order), and only when both listings succeed.
    virtual bool listDirectory(const CAppsString& path, Vec<CAppsString>& files, Vec<CAppsString>& directories) = 0;
    // Creates every missing parent too.
    virtual bool createDirectory(const CAppsString& path) = 0;
    // Deletes the directory with everything in it.
    virtual bool deleteDirectory(const CAppsString& path) = 0;
    virtual bool renameDirectory(const CAppsString& oldPath, const CAppsString& newPath) = 0;
    virtual bool directoryExists(const CAppsString& path) = 0;
};
