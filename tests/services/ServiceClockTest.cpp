/*
 * Drives ServiceClock from a fake microsecond source: the start is the source's value at
 * construction or at recordStartTime, millisSinceStart divides the elapsed microseconds by 1000,
 * and currentTimeMillis divides the source's value by 1000.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "Services/ServiceClock.h"

namespace {

// The clock reads this through fakeMicros on every query, so assigning it between calls moves
// time.
TInt64 gFakeMicros = 0;
TInt64 fakeMicros() {
    return gFakeMicros;
}

TEST(ServiceClock, MillisecondsIn64BitArithmetic) {
    gFakeMicros = 1000000;
    ServiceClock clock(&fakeMicros);
    EXPECT_EQ(clock.startTimeMicros(), 1000000);
    gFakeMicros = 1002999;
    EXPECT_EQ(clock.millisSinceStart(), 2);  // truncated, not rounded
    EXPECT_EQ(clock.currentTimeMillis(), 1002);

    // Past 2^32 milliseconds on both counts.
    gFakeMicros = 1000000 + TInt64(5000000000) * 1000;
    // 5000000000 is above 2^32 = 4294967296, so any 32-bit step in the arithmetic would wrap.
    EXPECT_EQ(clock.millisSinceStart(), TInt64(5000000000));
    gFakeMicros = TInt64(1700000000123456);
    EXPECT_EQ(clock.currentTimeMillis(), TInt64(1700000000123));

    clock.recordStartTime();
    gFakeMicros += 7000;
    EXPECT_EQ(clock.millisSinceStart(), 7);
}

TEST(ServiceClock, RealClockIsTheTimeOfDay) {
    ServiceClock clock;
    TInt64 before = QDateTime::currentMSecsSinceEpoch();
    TInt64 now = clock.currentTimeMillis();
    TInt64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_GE(now, before - 1);
    EXPECT_LE(now, after + 1);
    EXPECT_GE(clock.millisSinceStart(), 0);
    EXPECT_LT(clock.millisSinceStart(), 60000);
}

}  // namespace
