/*
 * Implements the window-free services by forwarding to the members: file calls go to
 * ApplicationFiles, logging goes to ServiceLog, time comes from ServiceClock and extension calls
 * go to ExtensionRegistry. Root path, platform name and screen size are computed here from fixed
 * values. The log keeps a reference to mFiles and the registry a reference to this object, so
 * member declaration order matters.
 */
#include "WindowFreeServices.h"

#include <cstdlib>

void WindowFreeServices::screenSizeFor(TInt32 orientation, TInt32& width, TInt32& height) {
    // Only OrientationLandscape gives landscape, 854 by 480; every other value, an unknown one
    // included, gives portrait, 480 by 854.
    bool landscape = orientation == OrientationLandscape;
    width = landscape ? kScreenLongSide : kScreenShortSide;
    height = landscape ? kScreenShortSide : kScreenLongSide;
}

WindowFreeServices::WindowFreeServices(const CAppsString& applicationDirectory, std::ostream& errorStream)
    : mFiles(applicationDirectory), mLog(mFiles, errorStream) {}

VANTEL::FileOutputStream* WindowFreeServices::openFileForWriting(const CAppsString& path, TInt32 mode) {
    return mFiles.openFileForWriting(path, mode);
}

VANTEL::FileInputStream* WindowFreeServices::openFileForReading(const CAppsString& path) {
    return mFiles.openFileForReading(path);
}

bool WindowFreeServices::deleteFile(const CAppsString& path) {
    return mFiles.deleteFile(path);
}

bool WindowFreeServices::fileExists(const CAppsString& path) {
    return mFiles.fileExists(path);
}

bool WindowFreeServices::moveFile(const CAppsString& from, const CAppsString& to) {
    return mFiles.moveFile(from, to);
}

bool WindowFreeServices::listDirectory(const CAppsString& path, Vec<CAppsString>& files,
                                       Vec<CAppsString>& directories) {
    return mFiles.listDirectory(path, files, directories);
}

bool WindowFreeServices::createDirectory(const CAppsString& path) {
    return mFiles.createDirectory(path);
}

bool WindowFreeServices::deleteDirectory(const CAppsString& path) {
    return mFiles.deleteDirectory(path);
}

bool WindowFreeServices::renameDirectory(const CAppsString& oldPath, const CAppsString& newPath) {
    return mFiles.renameDirectory(oldPath, newPath);
}

bool WindowFreeServices::directoryExists(const CAppsString& path) {
    return mFiles.directoryExists(path);
}

CAppsString WindowFreeServices::rootPath() {
    return CAppsString("/");
}

CAppsString WindowFreeServices::platformName() {
    return CAppsString("maemo");
}

void WindowFreeServices::log(const OString& message) {
    mLog.log(message);
}

bool WindowFreeServices::setLogFile(const OString* path) {
    return mLog.setLogFile(path);
}

void WindowFreeServices::exit() {
    // Always status 0; std::exit runs static destructors but not those of objects on any stack.
    std::exit(0);
}

void WindowFreeServices::getScreenSize(TInt32& width, TInt32& height) {
    // The size follows getOrientation at the time of the call.
    screenSizeFor(getOrientation(), width, height);
}

TInt32 WindowFreeServices::callExtension(VMState* state, TInt32 extension, TInt32 opcode) {
    // The registry's result is dropped: callers always get 0.
    mExtensions.callExtension(state, extension, opcode);
    return 0;
}
