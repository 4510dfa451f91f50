/*
 * Reads wall-clock microseconds from gettimeofday; constructing a clock records its start time.
 */
#include "ServiceClock.h"

#include <sys/time.h>

TInt64 ServiceClock::timeOfDayMicros() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return TInt64(now.tv_sec) * 1000000 + TInt64(now.tv_usec);
}

ServiceClock::ServiceClock(MicrosecondSource now) : mNow(now) {
    recordStartTime();
}
