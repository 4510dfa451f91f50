#pragma once
// The part of FrameworkServices that needs no window: files confined to the
// application directory, time, logging, exit, the constant queries, the
// screen size for an orientation, the application directory and the extension
// registry. The headless host and the window both derive from it and add what
// is left: repaint, screen blanking, orientation, orientation listeners and
// timers.
#include <iostream>

#include "ApplicationFiles.h"
#include "ExtensionRegistry.h"
#include "FrameworkServices.h"
#include "ServiceClock.h"
#include "ServiceLog.h"

class WindowFreeServices : public FrameworkServices {
public:
    // Screen sizes: portrait for every orientation but landscape.
    static constexpr TInt32 kScreenShortSide = 480;
    static constexpr TInt32 kScreenLongSide = 854;
    static void screenSizeFor(TInt32 orientation, TInt32& width, TInt32& height);

    // The directory should be absolute: relative paths are refused by the
    // file layer. Log lines go to `errorStream` (standard error except in tests).
    explicit WindowFreeServices(const CAppsString& applicationDirectory, std::ostream& errorStream = std::cerr);
    WindowFreeServices(const WindowFreeServices&) = delete;
    WindowFreeServices& operator=(const WindowFreeServices&) = delete;

    // Takes the start time again; the host calls it at the start of start-up.
    void recordStartTime() { mClock.recordStartTime(); }
    // The path rules and resolution, e.g. for naming the image that failed to open.
    const ApplicationFiles& applicationFiles() const { return mFiles; }
    // The extensions that EXT_NATIVE reaches. The host gives it the machine
    // once the machine exists.
    ExtensionRegistry& extensions() { return mExtensions; }

    VANTEL::FileOutputStream* openFileForWriting(const CAppsString& path, TInt32 mode) override;
    VANTEL::FileInputStream* openFileForReading(const CAppsString& path) override;
    bool deleteFile(const CAppsString& path) override;
    bool fileExists(const CAppsString& path) override;
    bool reservedFileService() override { return false; }
    bool moveFile(const CAppsString& from, const CAppsString& to) override;
    bool listDirectory(const CAppsString& path, Vec<CAppsString>& files, Vec<CAppsString>& directories) override;
    bool createDirectory(const CAppsString& path) override;
    bool deleteDirectory(const CAppsString& path) override;
    bool renameDirectory(const CAppsString& oldPath, const CAppsString& newPath) override;
    bool directoryExists(const CAppsString& path) override;

    TInt32 systemNative7Query() override { return 0; }
    TInt32 systemNative6Query() override { return 0; }
    CAppsString rootPath() override;
    CAppsString platformName() override;
    TInt64 currentTimeMillis() override { return mClock.currentTimeMillis(); }
    TInt64 millisSinceStart() override { return mClock.millisSinceStart(); }
    void log(const OString& message) override;
    bool setLogFile(const OString* path) override;
    [[noreturn]] void exit() override;
    void reservedNotification1() override {}
    TInt32 requestRestart(const OString*) override { return 0; }
    // From the current orientation.
    void getScreenSize(TInt32& width, TInt32& height) override;
    void reservedNotification2() override {}
    TInt32 reservedQuery() override { return 0; }
    CAppsString getApplicationDirectory() override { return mFiles.applicationDirectory(); }
    TInt32 callExtension(VMState* state, TInt32 extension, TInt32 opcode) override;

private:
    ApplicationFiles mFiles;
    ServiceClock mClock;
    ServiceLog mLog;
    ExtensionRegistry mExtensions{*this};
};
