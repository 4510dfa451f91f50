#pragma once
// Everything the host offers the virtual machine, the natives and the
// extensions beyond files: time, logging, exit, the screen, timers,
// orientation, the extension call and the application directory.
//
// Loadable extensions receive this interface, so the order of the virtual
// operations below (after those of FileSystemServices) is part of their binary
// interface: add nothing in between.
#include "CAppsString.h"
#include "FileSystemServices.h"
#include "Types.h"

class OString;
struct VMState;

// Orientation values.
enum ScreenOrientation : TInt32 {
    OrientationPortrait = 1,
    OrientationLandscape = 2,
};

class FrameworkServices : public FileSystemServices {
public:
    // Read by System native 7; always 0.
    virtual TInt32 systemNative7Query() = 0;
    // Read by System native 6; always 0.
    virtual TInt32 systemNative6Query() = 0;
    // "/".
    virtual CAppsString rootPath() = 0;
    // "maemo".
    virtual CAppsString platformName() = 0;
    // Time of day in milliseconds since the epoch.
    virtual TInt64 currentTimeMillis() = 0;
    // Milliseconds since the host recorded its start time.
    virtual TInt64 millisSinceStart() = 0;
    // Schedules a repaint of a canvas rectangle.
    virtual void repaint(TInt32 x, TInt32 y, TInt32 width, TInt32 height) = 0;
    // Writes "LOG: " and the message to standard error and, when set, to the log file.
    virtual void log(const OString& message) = 0;
    // Null or empty stops file logging (true); otherwise opens the log file,
    // truncating it, and returns whether that worked.
    virtual bool setLogFile(const OString* path) = 0;
    // Ends the process at once with status 0; no callback runs.
    virtual void exit() = 0;
    // A notification slot without function.
    virtual void reservedNotification1() = 0;
    // Non-zero keeps the display lit; zero allows blanking again.
    virtual void setScreenBlanking(TInt32 keepLit) = 0;
    virtual void setOrientation(TInt32 orientation) = 0;
    virtual TInt32 getOrientation() = 0;
    // Performs one extension opcode on the operand stack; failures are thrown.
    virtual TInt32 callExtension(VMState* state, TInt32 extension, TInt32 opcode) = 0;
    // Does nothing and returns 0; the caller then raises the restart error.
    virtual TInt32 requestRestart(const OString* text) = 0;
    // Portrait (any orientation but landscape): 480 x 854; landscape: 854 x 480.
    virtual void getScreenSize(TInt32& width, TInt32& height) = 0;
    // A notification slot without function.
    virtual void reservedNotification2() = 0;
    // Listeners are the application's object references.
    virtual void addOrientationListener(TInt32 listener) = 0;
    virtual void removeOrientationListener(TInt32 listener) = 0;
    // Starts a repeating timer that calls the listener every delay
    // milliseconds; returns its id.
    virtual TInt32 addTimer(TInt32 listener, TInt32 delayMs) = 0;
    // Stops the timer; returns its listener, or 0 for an id that is not live.
    virtual TInt32 removeTimer(TInt32 timerId) = 0;
    virtual bool updateTimerDelay(TInt32 timerId, TInt32 delayMs) = 0;
    // A query slot without function; always 0.
    virtual TInt32 reservedQuery() = 0;
    virtual CAppsString getApplicationDirectory() = 0;
};
