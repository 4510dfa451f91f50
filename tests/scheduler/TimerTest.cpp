// Timers as the application sees them: the Timer natives over the scheduler,
// ticks delivered by the Qt event loop to the listener, and what happens when
// the listener throws, stops its own timer or loses its handle.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "ClientVMFixture.h"
#include "Scheduler/Scheduler.h"
#include "Scheduler/Timer.h"
#include "SystemTimerHandle.h"
#include "TimerApplication.h"

namespace {

using namespace TimerApplication;
using Log = std::vector<std::string>;

// The application object is created once and never deleted, so later tests and death-test children
// find an instance already present.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "test_scheduler";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Runs the event loop for `ms` milliseconds.
void runEventsFor(int ms) {
    // A local loop that a single-shot timer quits after `ms`, so timer ticks and other queued
    // events are delivered in the meantime.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class TimerTest : public ClientVMFixture {
protected:
    // Attaching the machine after the base setup lets the headless services deliver timer ticks
    // into this fixture's machine.
    void SetUp() override {
        ensureApplication();
        ClientVMFixture::SetUp();
        headless->attachMachine(*vm);
    }

    // Loads the application (with the logging error method) and runs "main".
    void start(const std::string& application) {
        // The logging error method is appended so that errors raised in the application are
        // logged, which the expected logs of later tests rely on.
        loadApplication(application + loggingErrorMethod());
        vm->runMain();
    }
    Scheduler& scheduler() { return headless->scheduler(); }
    SystemTimerHandle& handle() {
        // The handle is the object held in word 1 of the application object, checked to be of the
        // timer handle heap type.
        return *vm->heap().object<SystemTimerHandle>(word(vm->applicationObject(), 1), SystemTimerHandle::kHeapType);
    }
};

TEST(TimerIds, TheFirstTimerOfAProcessIsTenAndIdsAreNeverReused) {
    // The death test runs its body in a new process where no timer exists yet, so the first id
    // must be 10 and the next 11, even after the first is removed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, so a fresh counter
    EXPECT_EXIT(
        {
            ensureApplication();
            Scheduler scheduler;
            const TInt32 first = scheduler.addTimer(64, 1000);
            scheduler.removeTimer(first);
            const TInt32 second = scheduler.addTimer(64, 1000);
            std::exit(first == 10 && second == 11 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SchedulerTest, RemoveReturnsTheListenerOnceAndUnknownIdsChangeNothing) {
    ensureApplication();
    Scheduler scheduler;
    const TInt32 a = scheduler.addTimer(64, 1000);
    const TInt32 b = scheduler.addTimer(96, 1000);
    EXPECT_EQ(b, a + 1);
    // An unknown id is ignored: timer a keeps its 1000 ms interval.
    scheduler.updateDelay(b + 100, 5);
    EXPECT_EQ(scheduler.find(a)->interval(), 1000);
    // Removing returns the listener given to addTimer (64) once; a second removal of the same id,
    // and id 0, return 0.
    EXPECT_EQ(scheduler.removeTimer(a), 64);
    EXPECT_EQ(scheduler.removeTimer(a), 0);
    EXPECT_EQ(scheduler.removeTimer(0), 0);
    EXPECT_EQ(scheduler.liveTimerCount(), 1);
    // Changing an existing timer's delay keeps it active with the new interval.
    scheduler.updateDelay(b, 250);
    EXPECT_EQ(scheduler.find(b)->interval(), 250);
    EXPECT_TRUE(scheduler.find(b)->isActive());
    // Negative delays raise InvalidArgument and leave the live count and b's 250 ms interval
    // unchanged.
    EXPECT_RUNTIME_ERROR(scheduler.addTimer(64, -1), ErrorHandling::InvalidArgument);
    EXPECT_RUNTIME_ERROR(scheduler.updateDelay(b, -1), ErrorHandling::InvalidArgument);
    EXPECT_EQ(scheduler.find(b)->interval(), 250);
    EXPECT_EQ(scheduler.liveTimerCount(), 1);
}

TEST_F(TimerTest, TheServicesReportTimersAsTheApplicationExpects) {
    const TInt32 id = headless->addTimer(64, 1000);
    // The services report true even for an unknown id, while the timer keeps its 1000 ms.
    EXPECT_TRUE(headless->updateTimerDelay(id + 50, 10));  // unknown: true, nothing changes
    EXPECT_TRUE(headless->updateTimerDelay(id, 20));
    EXPECT_EQ(scheduler().find(id)->interval(), 20);
    EXPECT_EQ(headless->removeTimer(id), 64);
    EXPECT_EQ(headless->removeTimer(id), 0);
}

TEST_F(TimerTest, TicksReachTheListenerUntilItStops) {
    struct Case {
        const char* name;
        std::string tickCode;
        Log expected;  // after enough time for many more ticks
        TInt32 liveTimers;
    };
    const Case cases[] = {
        {"stops its own timer", onTick(3, kStopOwnTimer), {"1", "2", "3"}, 0},
        {"stops it twice", onTick(2, kStopOwnTimer + kStopOwnTimer), {"1", "2"}, 0},
        {"restarts it, then stops the new one", onTick(2, restartOwnTimer(5)) + onTick(4, kStopOwnTimer),
         {"1", "2", "3", "4"}, 0},
        {"loses its handle, which a collection reclaims", onTick(2, kForgetHandle), {"1", "2"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh fixture by tearing down and setting up again, since a case stops
        // or forgets its timer; the framework still runs TearDown once at the end.
        TearDown();
        SetUp();
        start(application(5, c.tickCode));
        EXPECT_EQ(scheduler().liveTimerCount(), 1);
        // 150 ms leaves room for far more 5 ms ticks than any expected log, so a timer that kept
        // ticking would add lines.
        runEventsFor(150);
        EXPECT_EQ(takeLog(), c.expected);
        // Every case ends with no live timer: stopped once, stopped twice, restarted then stopped,
        // or reclaimed with its lost handle.
        EXPECT_EQ(scheduler().liveTimerCount(), c.liveTimers);
        EXPECT_TRUE(vm->isIdle());
    }
}

TEST_F(TimerTest, AListenerThatFailsOnEveryTickKeepsBeingCalled) {
    struct Case {
        const char* name;
        std::string tickCode;
        Log afterCount;  // what a tick logs after its count
    };
    const Case cases[] = {
        {"a bad memory access, which reaches the host", kBadMemoryAccess, {}},
        {"an exception of the application", kDivideByZero, {"3", "DivisionByZeroException: Division by zero."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        start(application(5, c.tickCode));
        // 120 ms at 5 ms a tick leaves room for at least the four ticks checked below, even when
        // each tick fails.
        runEventsFor(120);
        Log expected;
        for (int tick = 1; tick <= 4; ++tick) {
            expected.push_back(std::to_string(tick));
            expected.insert(expected.end(), c.afterCount.begin(), c.afterCount.end());
        }
        Log log = takeLog();
        // The log may hold more than four ticks; after checking its length only its first part is
        // compared.
        ASSERT_GE(log.size(), expected.size());
        log.resize(expected.size());
        EXPECT_EQ(log, expected);
        // A listener that fails on each tick keeps its single timer.
        EXPECT_EQ(scheduler().liveTimerCount(), 1);
        EXPECT_TRUE(vm->isIdle());
    }
}

TEST_F(TimerTest, AnUnreachableHandleStopsItsTimerAtTheNextCollection) {
    // "main" starts a second timer through a handle that only its stack holds.
    const std::string second = R"(  PUSH_SLOTADDR8 -1
  NATIVE Timer 1
  PUSH_SLOTADDR8 -1
  PUSH_SLOT8 -3
  PUSH_I32 5
  NATIVE Timer 2
)";
    // The extra code in main makes a second handle in a zero slot on the stack, starts a 5 ms
    // timer through it and drops the slot, leaving that handle unreachable.
    start(application(1000, "", "  PUSH_I32 0\n" + second + "  ADJUST8 -1\n"));
    // "main" collects when it returns.
    EXPECT_EQ(scheduler().liveTimerCount(), 1);
    EXPECT_TRUE(handle().isRunning());
    runEventsFor(50);
    // Nothing is logged in 50 ms: the 5 ms timer went with its handle and the 1000 ms timer has
    // not yet fired.
    EXPECT_EQ(takeLog(), Log{});
}

TEST_F(TimerTest, StartingARunningHandleReplacesItsTimer) {
    // Starting the already running handle again with 5 ms replaces its timer, so there is still
    // one live timer, now at 5 ms.
    start(application(1000, "", startTimer(5)));
    EXPECT_EQ(scheduler().liveTimerCount(), 1);
    EXPECT_EQ(scheduler().find(handle().timerId())->interval(), 5);
}

TEST_F(TimerTest, ANegativeDelayIsRefusedAndChangesNothing) {
    struct Case {
        const char* name;
        std::string extraStart;
    };
    // Re-times the handle in the application object's field 1 with a delay of -1 through Timer 4.
    const std::string retime = "  DUP\n  FIELD_ADDR8 1\n  PUSH_I32 -1\n  NATIVE Timer 4\n";
    const Case cases[] = {
        {"restart", startTimer(-1)},
        {"re-time", retime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        start(application(1000, "", c.extraStart));
        // Both cases produce the same two log lines from the logging error method.
        EXPECT_EQ(takeLog(), (Log{"6", "InvalidArgumentException: negative timer delay"}));
        ASSERT_TRUE(handle().isRunning());
        EXPECT_EQ(scheduler().liveTimerCount(), 1);
        // The handle still runs its original timer with the 1000 ms interval.
        EXPECT_EQ(scheduler().find(handle().timerId())->interval(), 1000);
    }
}

TEST_F(TimerTest, StoppingOrRetimingAHandleThatNeverRanDoesNothing) {
    // A handle made in a stack slot but never started is stopped and re-timed; neither logs nor
    // adds a timer.
    const std::string neverRun = R"(  PUSH_I32 0
  PUSH_SLOTADDR8 -1
  NATIVE Timer 1
  PUSH_SLOTADDR8 -1
  NATIVE Timer 3
  PUSH_SLOTADDR8 -1
  PUSH_I32 7
  NATIVE Timer 4
  ADJUST8 -1
)";
    start(application(1000, "", neverRun));
    EXPECT_EQ(takeLog(), Log{});
    EXPECT_EQ(scheduler().liveTimerCount(), 1);
}

TEST_F(TimerTest, AListenerMustBeAnObjectOfTheHeap) {
    // The error (code 11) reaches the host, not the application.
    loadApplication(
        application(1000, "", "  DUP\n  FIELD_ADDR8 1\n  PUSH_I32 12345\n  PUSH_I32 5\n  NATIVE Timer 2\n"));
    // 12345 is no heap object, so the start fails as a runtime error out of runMain instead of an
    // application exception.
    EXPECT_RUNTIME_ERROR(vm->runMain(), ErrorHandling::Runtime);
    EXPECT_TRUE(vm->isIdle());
    // The refused start leaves the handle's 1000 ms timer as it was.
    EXPECT_EQ(scheduler().find(handle().timerId())->interval(), 1000);
}

}  // namespace
