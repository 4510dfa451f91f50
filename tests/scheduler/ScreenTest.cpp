// The Screen natives over the headless host's virtual screen, the display
// orientation manager and the screen-blanking controller.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "ClientVMFixture.h"
#include "Orientation/DisplayOrientationManager.h"
#include "Orientation/ScreenBlankingController.h"

namespace {

using Log = std::vector<std::string>;

class ScreenTest : public ClientVMFixture {
protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_scheduler";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        ClientVMFixture::SetUp();
        headless->attachMachine(*vm);
    }
    DisplayOrientationManager& manager() { return *headless->orientationManager(); }
};

// Logs the two words Screen 2 pushes and the orientation Screen 4 pushes.
const char kLogScreen[] = R"(  NATIVE Screen 2
  INT_TO_STRING
  NATIVE Debug 1
  INT_TO_STRING
  NATIVE Debug 1
  NATIVE Screen 4
  INT_TO_STRING
  NATIVE Debug 1
)";

TEST_F(ScreenTest, SizeFollowsTheOrientationAndEveryChangeRepaints) {
    const std::string body = std::string(kLogScreen) + "  PUSH_I32 1\n  NATIVE Screen 3\n" + kLogScreen +
                             "  PUSH_I32 1\n  NATIVE Screen 3\n"  // the same again: nothing happens
                             "  PUSH_I32 7\n  NATIVE Screen 3\n" +  // not checked: portrait-sized
                             kLogScreen + "  NATIVE Screen 1\n  PUSH_I32 1\n  PUSH_I32 2\n  PUSH_I32 3\n"
                             "  PUSH_I32 4\n  NATIVE Screen 6\n";
    // Screen 2 pushes width then height: the height is on top and logged first.
    EXPECT_EQ(logOfMain(body), (Log{"480", "854", "2", "854", "480", "1", "854", "480", "7"}));
    // Two orientation changes, Screen 1 and Screen 6.
    EXPECT_EQ(headless->repaintCount(), 4);
}

TEST_F(ScreenTest, ListenersAreKeptOnceAndStayAliveUntilRemoved) {
    // Two listeners: one added twice and removed once, one added and kept.
    const std::string body = R"(  NEW 1 2
  DUP
  SET_CLASS Listener
  DUP
  NATIVE Screen 7
  DUP
  NATIVE Screen 7
  NATIVE Screen 8
  NEW 1 2
  DUP
  SET_CLASS Listener
  NATIVE Screen 7
)";
    logOfMain(body, "class Listener");
    ASSERT_EQ(manager().listeners().size(), 1);
    const TInt32 kept = manager().listeners()[0];
    vm->heap().collect();
    EXPECT_TRUE(isLive(kept));
}

TEST(DisplayOrientation, TheInitialOrientationFollowsTheWindowShape) {
    struct Case {
        TInt32 before, width, height, after;
    };
    const Case cases[] = {{2, 480, 854, 1}, {2, 854, 480, 2}, {1, 854, 480, 2},
                          {1, 480, 854, 1}, {1, 500, 500, 1}, {2, 500, 500, 2}};
    for (const Case& c : cases) {
        DisplayOrientationManager manager(nullptr);
        manager.setOrientation(c.before);
        manager.setInitialOrientation(c.width, c.height);
        EXPECT_EQ(manager.orientation(), c.after) << c.before << " " << c.width << "x" << c.height;
    }
}

TEST(DisplayOrientation, ListenersAreKeptWithoutDuplicatesAndMarked) {
    DisplayOrientationManager manager(nullptr);
    manager.addListener(64);
    manager.addListener(96);
    manager.addListener(64);
    EXPECT_EQ(manager.listeners().size(), 2);
    manager.removeListener(128);
    manager.removeListener(64);
    Vec<TInt32> marked;
    manager.markChildren(marked);
    ASSERT_EQ(marked.size(), 1);
    EXPECT_EQ(marked[0], 96);
}

// In a process of its own, since the controller lives as long as the process.
bool blankingControllerBehaves() {
    int argc = 1;
    char name[] = "blanking";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ScreenBlankingController& controller = ScreenBlankingController::instance();
    controller.setScreenBlanking(false);  // disabling first makes no timer
    bool ok = controller.blankingTimer() == nullptr;
    controller.setScreenBlanking(true);
    const QTimer* timer = controller.blankingTimer();
    controller.setScreenBlanking(true);
    ok = ok && timer && controller.blankingTimer() == timer && timer->isActive() && timer->interval() == 9000 &&
         !timer->isSingleShot() && controller.findChildren<QTimer*>().size() == 1;
    controller.setScreenBlanking(false);
    return ok && !timer->isActive();
}

TEST(ScreenBlanking, OneNineSecondTimerWhileEnabled) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(blankingControllerBehaves() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
