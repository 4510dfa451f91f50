#pragma once
// The services that need the event loop but no window: timers, the display
// orientation with its listeners, and screen blanking. The headless host and
// the window derive from it; each adds its own repaint and extension call.
#include "Scheduler/Scheduler.h"
#include "WindowFreeServices.h"

class ApplicationInterface;
class DisplayOrientationManager;

class EventLoopServices : public WindowFreeServices {
public:
    using WindowFreeServices::WindowFreeServices;

    // Gives the timers their machine and creates the orientation manager in
    // the machine's heap. Called once, as soon as the machine exists.
    void attachMachine(ApplicationInterface& vm);
    // Forgets the machine, whose heap (and orientation manager) is gone.
    void detachMachine();
    // The orientation the display has with a window of that size.
    void setInitialOrientation(TInt32 width, TInt32 height);

    Scheduler& scheduler() { return mScheduler; }
    // Null until attachMachine.
    DisplayOrientationManager* orientationManager() const { return mOrientation; }

    void setScreenBlanking(TInt32 keepLit) override;
    // Stores a different orientation (any value) and repaints everything.
    void setOrientation(TInt32 orientation) override;
    // Landscape until the machine is attached.
    TInt32 getOrientation() override;
    void addOrientationListener(TInt32 listener) override;
    void removeOrientationListener(TInt32 listener) override;
    TInt32 addTimer(TInt32 listener, TInt32 delayMs) override;
    TInt32 removeTimer(TInt32 timerId) override;
    // True whether or not the id is live.
    bool updateTimerDelay(TInt32 timerId, TInt32 delayMs) override;

protected:
    // The orientation changed: the whole screen is to be drawn again.
    virtual void orientationChanged() = 0;

private:
    DisplayOrientationManager& manager();

    Scheduler mScheduler;
    DisplayOrientationManager* mOrientation = nullptr;
};
