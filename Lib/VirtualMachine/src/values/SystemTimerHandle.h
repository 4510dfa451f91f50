#pragma once
// SystemTimerHandle: the heap object through which the Timer natives start,
// stop and re-time one repeating timer of the host. While it runs it keeps its
// listener alive; when the collector reclaims it, its timer stops, so an
// unreachable handle can never call its listener again.
#include "FrameworkServices.h"
#include "GCObject.h"
#include "HeapEntry.h"
#include "Types.h"

class SystemTimerHandle : public GCObject {
public:
    // A native object in a plain-words entry; its one reference (the
    // listener) is reported by markChildren.
    static constexpr TInt32 kHeapType = GC_CODE_WORDS;

    // A timer delay must not be negative: code 6 (InvalidArgument) otherwise.
    static void checkDelay(TInt32 delayMs);

    explicit SystemTimerHandle(FrameworkServices& services) : mServices(&services) {}
    ~SystemTimerHandle() override;
    SystemTimerHandle(const SystemTimerHandle&) = delete;
    SystemTimerHandle& operator=(const SystemTimerHandle&) = delete;

    // Starts a timer calling `listener` every `delayMs` milliseconds. A timer
    // the handle already runs is stopped first. A negative delay is refused
    // before anything changes.
    void start(TInt32 listener, TInt32 delayMs);
    // Stops the timer; a handle that does not run is left as it is.
    void stop();
    // Re-times a running timer; a handle that does not run is left as it is.
    void setDelay(TInt32 delayMs);

    bool isRunning() const { return mTimerId != 0; }
    TInt32 listener() const { return mListener; }
    TInt32 timerId() const { return mTimerId; }

    void markChildren(Vec<TInt32>& markStack) override {
        if (mListener) markStack.append(mListener);
    }

private:
    TInt32 mListener = 0;
    TInt32 mTimerId = 0;  // 0: not running
    FrameworkServices* mServices;
};
