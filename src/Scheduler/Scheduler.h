#pragma once
// Scheduler: the application's live timers, in order of creation. The host
// exposes it through its timer services; each timer calls the machine's timer
// event for its listener until it is removed.
#include <functional>

#include "Types.h"
#include "Vec.h"

class ApplicationInterface;
class Timer;

class Scheduler {
public:
    explicit Scheduler(ApplicationInterface* vm = nullptr) : mVm(vm) {}
    // Stops and deletes every live timer.
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The machine the timers call; set before the first timer is added.
    void setVirtualMachine(ApplicationInterface* vm) { mVm = vm; }

    // Starts a timer; returns its id. A negative delay throws code 6.
    TInt32 addTimer(TInt32 listener, TInt32 delayMs);
    // Stops and deletes the timer; returns its listener, or 0 for an id that
    // is not live.
    TInt32 removeTimer(TInt32 id);
    // Re-times a live timer (it restarts, counting from now); an unknown id
    // changes nothing. A negative delay throws code 6.
    void updateDelay(TInt32 id, TInt32 delayMs);

    TInt32 liveTimerCount() const { return mTimers.size(); }
    // The live timer with that id, or null.
    Timer* find(TInt32 id) const;
    // Called each time the last live timer has been removed.
    void setOnLastTimerRemoved(std::function<void()> callback) { mOnLastTimerRemoved = std::move(callback); }

private:
    TInt32 indexOf(TInt32 id) const;

    ApplicationInterface* mVm;
    Vec<Timer*> mTimers;
    std::function<void()> mOnLastTimerRemoved;
};
