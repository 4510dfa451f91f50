/*
 * Checks delays and drives one host timer through the framework services; mTimerId is 0 whenever
 * none is registered, start stops any earlier timer first, and the destructor stops it.
 */
#include "SystemTimerHandle.h"

#include "ErrorHandling.h"

void SystemTimerHandle::checkDelay(TInt32 delayMs) {
    if (delayMs < 0) ErrorHandling::throwError(ErrorHandling::InvalidArgument, "negative timer delay");
}

SystemTimerHandle::~SystemTimerHandle() {
    // The collector runs destructors; nothing may escape from here.
    try {
        stop();
    } catch (...) {
        ErrorHandling::clear();
    }
}

void SystemTimerHandle::start(TInt32 listener, TInt32 delayMs) {
    checkDelay(delayMs);
    stop();
    mListener = listener;
    mTimerId = mServices->addTimer(listener, delayMs);
}

void SystemTimerHandle::stop() {
    if (mTimerId == 0) return;
    // Cleared before removeTimer, so a removal that throws still leaves the handle not running.
    const TInt32 id = mTimerId;
    mTimerId = 0;
    mServices->removeTimer(id);
}

void SystemTimerHandle::setDelay(TInt32 delayMs) {
    checkDelay(delayMs);
    if (mTimerId != 0) mServices->updateTimerDelay(mTimerId, delayMs);
}
