#pragma once
// The host's clock: time of day in microseconds, and the start time that
// millisSinceStart counts from. All arithmetic is 64-bit.
#include "Types.h"

class ServiceClock {
public:
    // Time of day in microseconds since the epoch.
    using MicrosecondSource = TInt64 (*)();
    static TInt64 timeOfDayMicros();

    // The start time is taken at construction; recordStartTime takes it again.
    explicit ServiceClock(MicrosecondSource now = &timeOfDayMicros);

    void recordStartTime() { mStartMicros = mNow(); }
    TInt64 startTimeMicros() const { return mStartMicros; }

    TInt64 currentTimeMillis() const { return mNow() / 1000; }
    TInt64 millisSinceStart() const { return (mNow() - mStartMicros) / 1000; }

private:
    MicrosecondSource mNow;
    TInt64 mStartMicros = 0;
};
