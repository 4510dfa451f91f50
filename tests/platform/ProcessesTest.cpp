// Processes through the platform extension: an application that runs three
// processes and logs its callbacks, and the extension's handles, opcodes and
// observers called from C++.
#include <QFile>

#include "McbexecRun.h"
#include "PlatformFixture.h"

namespace {

using Processes = PlatformFixture;

// Opcodes of the platform extension used below; the values 0, 2, 6 and -1 lie outside this set and
// are expected to be refused in OtherOpcodes.
enum PlatformOp : TInt32 { kLeaveView = 1, kSpawn = 3, kProcessId = 4, kSignal = 5 };

// For each of its three processes the application logs a spawn, a start and an end followed by two
// more values; the lines are compared in order, so callbacks that arrive out of order fail the
// test.
TEST_F(Processes, AnApplicationIsToldOfEveryStartAndEndInOrder) {
    QFile source(QStringLiteral(MCB_TEST_DATA_DIR "/processes.mcbs"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    loadApplication(source.readAll().toStdString());
    vm->runMain();
    // 20000 ms bounds the wait: runWhilePending returns false if the extension still has pending
    // work by then, so the test fails instead of hanging.
    ASSERT_TRUE(runWhilePending(20000));
    EXPECT_EQ(logLines(), (QStringList{"spawned", "1", "started", "1", "finished", "1", "0", "0",   //
                                       "spawned", "2", "started", "2", "finished", "2", "3", "0",   //
                                       "spawned", "3", "started", "3", "finished", "3", "15", "0"}));
    // Every observer root was given back.
    EXPECT_FALSE(services->extensions().hasPendingWork());
}

// The same application through the headless runner, whose event loop runs
// until the last process has ended.
TEST_F(Processes, TheHeadlessRunnerWaitsForEveryProcess) {
    QFile source(QStringLiteral(MCB_TEST_DATA_DIR "/processes.mcbs"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    loadApplication(source.readAll().toStdString());
    // Runs the headless runner as its own program on the directory that loadApplication wrote just
    // above; status is its exit status.
    const McbexecOutcome r = runMcbexec({qpath("app")});
    EXPECT_EQ(r.status, 0);
    // The extension's debug messages share standard error with the log.
    EXPECT_EQ(r.logLines(), (QStringList{"spawned", "1", "started", "1", "finished", "1", "0", "0",   //
                                   "spawned", "2", "started", "2", "finished", "2", "3", "0",   //
                                   "spawned", "3", "started", "3", "finished", "3", "15", "0"}));
}

TEST_F(Processes, ARunningProcessKeepsItsObserverUntilItEnds) {
    // Roots are counted first, so the test can see that spawning adds exactly one root and that
    // the end of the process removes it.
    const TInt32 roots = heap().rootCount();
    const TInt32 observer = heap().allocateWords(2, GC_CODE_WORDS);
    // Arguments are pushed as program, cell of the argument array, observer; the call leaves one
    // word, the handle, which is 1 for the first process of a fresh fixture.
    const TInt32 handle = callForWord(kPlatform, kSpawn, {newString("sleep"), stringArray({"30"}), observer});
    EXPECT_EQ(handle, 1);
    EXPECT_EQ(heap().rootCount(), roots + 1);
    // The observer must survive a collection while the process runs, held by the root that
    // spawning added.
    vm->collectGarbage();
    EXPECT_EQ(heap().liveEntry(observer)->reference(), observer);
    EXPECT_TRUE(services->extensions().hasPendingWork());

    const TInt32 pid = callForWord(kPlatform, kProcessId, {handle});
    EXPECT_GT(pid, 0);
    // Signal 9 ends the sleep; the call leaves the handle on the stack.
    EXPECT_EQ(call(kPlatform, kSignal, {handle, 9}), (std::vector<TInt32>{handle}));
    ASSERT_TRUE(runWhilePending(20000));
    // Once the process has ended and its events ran, the root count is back where it started.
    EXPECT_EQ(heap().rootCount(), roots);
    // The handle stays valid: no id, and signals do nothing.
    EXPECT_EQ(callForWord(kPlatform, kProcessId, {handle}), 0);
    EXPECT_EQ(call(kPlatform, kSignal, {handle, 9}), (std::vector<TInt32>{handle}));
}

TEST_F(Processes, AProgramThatCannotStartLetsGoOfItsObserver) {
    const TInt32 roots = heap().rootCount();
    const TInt32 observer = heap().allocateWords(2, GC_CODE_WORDS);
    // A path inside the fixture's directory that was never created, so the program cannot start;
    // its observer root must still be released.
    const TInt32 handle =
        callForWord(kPlatform, kSpawn, {newString(qpath("missing-program")), stringArray({}), observer});
    ASSERT_TRUE(runWhilePending(20000));
    EXPECT_EQ(heap().rootCount(), roots);
    EXPECT_EQ(callForWord(kPlatform, kProcessId, {handle}), 0);
}

TEST_F(Processes, HandlesThatNameNoProcessAreRefused) {
    // 1 is included because nothing was spawned in this fixture, so even the first handle value
    // names no process.
    for (TInt32 handle : {0, 1, -1, 0x7FFFFFFF}) {
        SCOPED_TRACE(handle);
        EXPECT_RUNTIME_ERROR(call(kPlatform, kProcessId, {handle}), ErrorHandling::InvalidArgument);
        EXPECT_RUNTIME_ERROR(call(kPlatform, kSignal, {handle, 15}), ErrorHandling::InvalidArgument);
    }
}

TEST_F(Processes, SpawnArgumentsAreChecked) {
    const TInt32 program = newString("/bin/true");
    // A cell holding 0 as the argument array is a null pointer; the next line passes a null
    // program.
    EXPECT_RUNTIME_ERROR(call(kPlatform, kSpawn, {program, newCell(0), 0}), ErrorHandling::NullPointer);
    EXPECT_RUNTIME_ERROR(call(kPlatform, kSpawn, {0, stringArray({}), 0}), ErrorHandling::NullPointer);
    // An element that is no string value.
    Vec<TInt32> elements;
    // A plain block of words, not a string, inside an otherwise valid array, so the element check
    // fails with a general runtime error.
    elements.append(heap().allocateWords(1, GC_CODE_WORDS));
    EXPECT_RUNTIME_ERROR(
        call(kPlatform, kSpawn, {program, newCell(NativeArrays::newObjectArray(heap(), elements)), 0}),
        ErrorHandling::Runtime);
    // Nothing was started by the refused calls.
    EXPECT_FALSE(services->extensions().hasPendingWork());
}

TEST_F(Processes, OtherOpcodes) {
    QStringList commands;
    // The hook records each command instead of running it and reports 0; TearDown clears it.
    PlatformLaunch::setShell([&](const QString& command) {
        commands << command;
        return 0;
    });
    // Leaving the view takes no arguments, leaves nothing on the stack and sends one fixed command
    // through the shell hook.
    EXPECT_TRUE(call(kPlatform, kLeaveView, {}).empty());
    EXPECT_EQ(commands, QStringList{"dbus-send --type=signal /riruru com.nokia.hildon_desktop.exit_app_view"});
    // Every opcode outside the handled set fails with the same message, checked word for word.
    for (TInt32 op : {0, 2, 6, -1}) {
        SCOPED_TRACE(op);
        EXPECT_RUNTIME_ERROR_MESSAGE(call(kPlatform, op, {}), ErrorHandling::Runtime,
                                     "RuntimeException: Maemo: Unknown opcode!");
    }
}

}  // namespace
