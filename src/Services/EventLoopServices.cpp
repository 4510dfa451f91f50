/*
 * Routes the timer services to the scheduler and the orientation services to the manager that
 * attachMachine creates in the machine's heap. Screen blanking goes to the process-wide
 * controller. Before attachMachine, or after detachMachine, an orientation call that reaches
 * manager() throws a runtime error.
 */
#include "EventLoopServices.h"

#include "ErrorHandling.h"
#include "Orientation/DisplayOrientationManager.h"
#include "Orientation/ScreenBlankingController.h"

void EventLoopServices::attachMachine(ApplicationInterface& vm) {
    mScheduler.setVirtualMachine(&vm);
    // The manager is a heap root, so this pointer stays valid for as long as the machine lives.
    mOrientation = &DisplayOrientationManager::create(vm);
}

void EventLoopServices::detachMachine() {
    mScheduler.setVirtualMachine(nullptr);
    // The manager went with the heap; only the pointer is dropped here, and nothing is freed.
    mOrientation = nullptr;
}

void EventLoopServices::setInitialOrientation(TInt32 width, TInt32 height) {
    manager().setInitialOrientation(width, height);
}

DisplayOrientationManager& EventLoopServices::manager() {
    if (!mOrientation) ErrorHandling::throwError(ErrorHandling::Runtime, "no virtual machine attached");
    return *mOrientation;
}

void EventLoopServices::setScreenBlanking(TInt32 keepLit) {
    // Any non-zero value keeps the display lit.
    ScreenBlankingController::instance().setScreenBlanking(keepLit != 0);
}

void EventLoopServices::setOrientation(TInt32 orientation) {
    // An unchanged value causes no repaint; before attach, landscape returns here and any other
    // value throws in manager().
    if (orientation == getOrientation()) return;
    manager().setOrientation(orientation);
    orientationChanged();
}

TInt32 EventLoopServices::getOrientation() {
    return mOrientation ? mOrientation->orientation() : TInt32(OrientationLandscape);
}

void EventLoopServices::addOrientationListener(TInt32 listener) {
    manager().addListener(listener);
}

void EventLoopServices::removeOrientationListener(TInt32 listener) {
    manager().removeListener(listener);
}

TInt32 EventLoopServices::addTimer(TInt32 listener, TInt32 delayMs) {
    return mScheduler.addTimer(listener, delayMs);
}

TInt32 EventLoopServices::removeTimer(TInt32 timerId) {
    return mScheduler.removeTimer(timerId);
}

bool EventLoopServices::updateTimerDelay(TInt32 timerId, TInt32 delayMs) {
    mScheduler.updateDelay(timerId, delayMs);
    // Reports true even for an unknown id, which updateDelay ignores.
    return true;
}
