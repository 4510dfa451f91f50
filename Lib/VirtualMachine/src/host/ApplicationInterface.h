#pragma once
// The interface through which the host drives the client machine: every event
// of the window, the timers and the platform becomes one call here, and each
// call runs the matching application method to completion.
//
// The order of the operations is fixed: hosts built separately call them
// through this table.
#include "CAppsString.h"
#include "Touch.h"
#include "Types.h"
#include "Vec.h"

class VMHeap;

// Touch phases of the touches operation.
enum TouchPhase : TInt32 { TouchBegin = 1, TouchUpdate = 2, TouchEnd = 3 };

class ApplicationInterface {
public:
    virtual ~ApplicationInterface() = default;

    virtual void drawGl() = 0;
    virtual void runMain() = 0;
    // `canvas`: the bitmap handle the application draws into.
    virtual void draw(TInt32 canvas) = 0;
    // Creates a key event and calls the pressed or the released method.
    virtual void key(TInt32 keyCode, TInt32 scanCode, TInt32 modifiers, const CAppsString& text, bool pressed) = 0;
    virtual void pointer(TInt32 type, TInt32 x, TInt32 y, TInt32 modifiers) = 0;
    virtual void systemTimerEvent(TInt32 listener) = 0;
    virtual void orientationChanged(TInt32 listener, TInt32 orientation) = 0;
    virtual void foreground() = 0;
    virtual void background() = 0;
    virtual void exit() = 0;
    virtual VMHeap* vmHeap() = 0;
    // Gives the points to the application as a touch array and calls the
    // method of the phase; another phase calls nothing.
    virtual void touches(const Vec<Touch>& points, TInt32 phase) = 0;
    // No invocation is running: an event delivered now will not be refused.
    virtual bool isIdle() = 0;
};
