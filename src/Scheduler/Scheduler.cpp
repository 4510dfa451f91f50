/*
 * Keeps the live timers in creation order and looks them up by a linear search on id. removeTimer
 * takes a timer out of the list before disposing of it, and it fires the last-timer callback when
 * the list becomes empty.
 */
#include "Scheduler.h"

#include "SystemTimerHandle.h"
#include "Timer.h"

Scheduler::~Scheduler() {
    for (Timer* timer : mTimers) timer->dispose();
}

TInt32 Scheduler::addTimer(TInt32 listener, TInt32 delayMs) {
    // Checked before allocation, so a rejected delay creates no timer.
    SystemTimerHandle::checkDelay(delayMs);
    Timer* timer = new Timer(mVm, listener, delayMs);
    mTimers.append(timer);
    return timer->id();
}

TInt32 Scheduler::indexOf(TInt32 id) const {
    for (TInt32 i = 0; i < mTimers.size(); ++i)
        if (mTimers[i]->id() == id) return i;
    return -1;
}

Timer* Scheduler::find(TInt32 id) const {
    const TInt32 i = indexOf(id);
    return i < 0 ? nullptr : mTimers[i];
}

TInt32 Scheduler::removeTimer(TInt32 id) {
    const TInt32 i = indexOf(id);
    if (i < 0) return 0;
    Timer* timer = mTimers[i];
    mTimers.remove(i);
    // Read before dispose, which may delete the timer at once.
    const TInt32 listener = timer->listener();
    timer->dispose();
    // The destructor disposes of the remaining timers without calling this callback.
    if (mTimers.isEmpty() && mOnLastTimerRemoved) mOnLastTimerRemoved();
    return listener;
}

void Scheduler::updateDelay(TInt32 id, TInt32 delayMs) {
    SystemTimerHandle::checkDelay(delayMs);
    if (Timer* timer = find(id)) timer->setInterval(delayMs);
}
