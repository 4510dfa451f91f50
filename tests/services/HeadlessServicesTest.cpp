// The constant services and the virtual screen of the headless host.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "ErrorAssertions.h"
#include "OString.h"
#include "ServicesFixture.h"

namespace {

// Adds nothing to ServicesFixture; the headless services run over the "app" directory of a fresh
// temporary directory.
class HeadlessServicesTest : public ServicesFixture {};

TEST(ScreenSize, PortraitForEveryOrientationButLandscape) {
    struct Case {
        TInt32 orientation, width, height;
    };
    // Only orientation 2 gives 854x480; every other value tried, including 0, negatives and
    // INT_MIN, gives 480x854.
    const Case cases[] = {{2, 854, 480}, {1, 480, 854},  {0, 480, 854},
                          {3, 480, 854}, {-2, 480, 854}, {INT_MIN, 480, 854}};
    for (const Case& c : cases) {
        // Starting at -1 shows that screenSizeFor writes both outputs in every case.
        TInt32 width = -1, height = -1;
        WindowFreeServices::screenSizeFor(c.orientation, width, height);
        EXPECT_EQ(width, c.width) << c.orientation;
        EXPECT_EQ(height, c.height) << c.orientation;
    }
}

// The headless host reports the landscape size 854x480 from the table above, and each query and
// restart request returns 0 or false.
TEST_F(HeadlessServicesTest, ConstantsAndQueries) {
    TInt32 width = 0, height = 0;
    services->getScreenSize(width, height);
    EXPECT_EQ(services->getOrientation(), OrientationLandscape);
    EXPECT_EQ(width, 854);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(services->rootPath(), CAppsString("/"));
    EXPECT_EQ(services->platformName(), CAppsString("maemo"));
    EXPECT_EQ(services->getApplicationDirectory(), path("app"));
    EXPECT_FALSE(services->reservedFileService());
    EXPECT_EQ(services->systemNative6Query(), 0);
    EXPECT_EQ(services->systemNative7Query(), 0);
    EXPECT_EQ(services->reservedQuery(), 0);
    OString text("again");
    EXPECT_EQ(services->requestRestart(&text), 0);
}

TEST_F(HeadlessServicesTest, RepaintsAreCountedOnTheVirtualScreen) {
    services->repaint(0, 0, 10, 10);
    // A zero-sized rectangle with a negative x is counted like any other repaint.
    services->repaint(-5, 3, 0, 0);
    EXPECT_EQ(headless->repaintCount(), 2);
    EXPECT_EQ(services->getOrientation(), OrientationLandscape);
}

TEST_F(HeadlessServicesTest, ExitEndsTheProcessWithStatusZero) {
    // EXPECT_EXIT runs the call in a child process, so the exit ends that child and not the test
    // run; the empty pattern accepts any error output.
    EXPECT_EXIT(services->exit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(HeadlessServicesTest, StartTimeCanBeTakenAgain) {
    headless->recordStartTime();
    EXPECT_GE(services->millisSinceStart(), 0);
    EXPECT_LT(services->millisSinceStart(), 60000);
    // 2^32 milliseconds is about 49.7 days, so passing this shows currentTimeMillis is a time of
    // day rather than a count since start.
    EXPECT_GT(services->currentTimeMillis(), TInt64(1) << 32);
}

}  // namespace
