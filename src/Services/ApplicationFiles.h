#pragma once
// The file services over one application directory. Every path an application
// gives is checked against the path rules and then resolved inside that
// directory; a path that breaks a rule gets the operation's failure value and
// nothing on disk is touched.
#include "CAppsString.h"
#include "Types.h"
#include "Vec.h"

namespace VANTEL {
class FileInputStream;
class FileOutputStream;
}  // namespace VANTEL

class ApplicationFiles {
public:
    // openFileForWriting's mode that truncates; every other mode appends.
    static constexpr TInt32 kTruncateMode = 1;

    explicit ApplicationFiles(const CAppsString& applicationDirectory);

    const CAppsString& applicationDirectory() const { return mDirectory; }

    // A path passes when it is not empty and contains none of "..", ":" and "|".
    static bool passesPathRules(const CAppsString& path);
    // The path joined to the application directory, with native separators;
    // false (and `resolved` untouched) when the path does not pass.
    bool resolve(const CAppsString& path, CAppsString& resolved) const;

    VANTEL::FileOutputStream* openFileForWriting(const CAppsString& path, TInt32 mode) const;
    VANTEL::FileInputStream* openFileForReading(const CAppsString& path) const;
    bool deleteFile(const CAppsString& path) const;
    bool fileExists(const CAppsString& path) const;
    bool moveFile(const CAppsString& from, const CAppsString& to) const;
    bool listDirectory(const CAppsString& path, Vec<CAppsString>& files, Vec<CAppsString>& directories) const;
    bool createDirectory(const CAppsString& path) const;
    bool deleteDirectory(const CAppsString& path) const;
    bool renameDirectory(const CAppsString& oldPath, const CAppsString& newPath) const;
    bool directoryExists(const CAppsString& path) const;

private:
    CAppsString mDirectory;
};
