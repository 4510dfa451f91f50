// The Debug and System groups as bytecode sees them, the error methods the
// client looks up, and what reaches the host's extension call.
#include <QDateTime>

#include "ClientVMFixture.h"
#include "DateTime.h"
#include "FileStreams.h"

namespace {

using Lines = std::vector<std::string>;

class HostNatives : public ClientVMFixture {};

// Every line reaches the error stream whether or not a file is open, so the three logs appear
// there in order; the two Debug 2 calls bracket the only line meant for the file, and the empty
// path stops file logging before "third".
TEST_F(HostNatives, LogLinesAreWrittenByteForByteWithAndWithoutALogFile) {
    // U+00E9 and U+20AC: the error stream gets their low bytes, the file UTF-8.
    loadMain(R"(
  PUSH_STRING first
  NATIVE Debug 1
  PUSH_STRING logPath
  NATIVE Debug 2
  PUSH_STRING second
  NATIVE Debug 1
  PUSH_STRING empty
  NATIVE Debug 2
  PUSH_STRING third
  NATIVE Debug 1)",
             "string first \"plain\"\nstring second \"caf\\u{E9} \\u{20AC}\"\nstring third \"after\"\n"
             "string logPath \"logs/app.log\"\nstring empty \"\"\n");
    vm->runMain();
    // On the error stream each character is cut to its low byte: U+00E9 gives 0xE9 and U+20AC
    // gives 0xAC, so "caf\xE9 \xAC".
    EXPECT_EQ(errorOutput.str(), std::string("LOG: plain\nLOG: caf\xE9 \xAC\nLOG: after\n"));
    // The relative path lands under the application directory, and only the second line is there,
    // as two- and three-byte UTF-8 sequences.
    EXPECT_EQ(readFile("app/logs/app.log"), QByteArray("LOG: caf\xC3\xA9 \xE2\x82\xAC\n"));
}

// The three paths leave the directory or hold ':' or '|', and each is tried on a fresh machine.
TEST_F(HostNatives, ALogFileOutsideThePathRulesIsNotOpened) {
    const char* const refused[] = {"../escape.log", "a:b.log", "a|b.log"};
    for (const char* path : refused) {
        SCOPED_TRACE(path);
        errorOutput.str("");
        logOfMain("  PUSH_STRING path\n  NATIVE Debug 2\n  PUSH_STRING text\n  NATIVE Debug 1",
                  std::string("string path \"") + path + "\"\nstring text \"line\"\n");
        // The snapshot still holds only the application directory and its image, so neither the
        // log file nor a directory for it was created.
        EXPECT_EQ(snapshot().keys(), QStringList{"app"} << "app/index.mcb");
        vm = std::make_unique<ClientVM>(*headless);
    }
}

// A failed call logs its error code and then its message.
TEST_F(HostNatives, DebugGroup) {
    // A zero slot where Debug 1 expects text is a null reference, code 1.
    EXPECT_EQ(logOfMain("  PUSH_I32 0\n  NATIVE Debug 1"), (Lines{"1", "NullPointerException: NULL pointer"}));
    vm = std::make_unique<ClientVM>(*headless);
    // Index 3 does nothing; 4 leaves the heap's memory report (lines of figures).
    loadMain("  NATIVE Debug 3\n  NATIVE Debug 4\n  NATIVE Debug 1");
    vm->runMain();
    // The output starts with the log prefix, so the report left by Debug 4 came out through Debug
    // 1.
    EXPECT_EQ(errorOutput.str().rfind("LOG: ", 0), 0u);
    EXPECT_NE(errorOutput.str().find("nOfPools="), std::string::npos) << errorOutput.str();
    errorOutput.str("");
    vm = std::make_unique<ClientVM>(*headless);
    // An index the Debug group lacks is a VM error, code 10, naming the group and index.
    EXPECT_EQ(logOfMain("  NATIVE Debug 9"), (Lines{"10", "VMException: Debug: 9"}));
}

TEST_F(HostNatives, ArgumentsAreCheckedBeforeTheStackChanges) {
    // One slot fewer than the native takes: nothing below the stack is read
    // as an argument.
    const struct {
        NativeGroup group;
        TInt32 index;
        TInt32 present;
    } tooFew[] = {
        {NativeGroup::Debug, 1, 0},   {NativeGroup::Debug, 2, 0},   {NativeGroup::System, 2, 0},
        {NativeGroup::System, 5, 0},  {NativeGroup::System, 9, 0},  {NativeGroup::System, 13, 1},
        {NativeGroup::System, 16, 0}, {NativeGroup::System, 99, 1},
    };
    VMState& s = vm->state();
    for (const auto& c : tooFew) {
        SCOPED_TRACE(c.index);
        // A top of present - 1 leaves exactly `present` slots; for System 13 that is one slot (top
        // 0) where two are taken.
        s.stackTop = c.present - 1;
        EXPECT_RUNTIME_ERROR_MESSAGE(vm->nativeCall(TInt32(c.group), c.index), ErrorHandling::Runtime,
                                     "RuntimeException: operand stack underflow");
        // The top is unchanged after the failure, so no argument was popped before the count was
        // checked.
        EXPECT_EQ(s.stackTop, c.present - 1);
    }
    // A refused text leaves its slot where it was.
    s.stackTop = 0;
    s.stack[0] = 0;
    EXPECT_RUNTIME_ERROR_MESSAGE(vm->nativeCall(TInt32(NativeGroup::Debug), 1), ErrorHandling::NullPointer,
                                 "NullPointerException: NULL pointer");
    EXPECT_EQ(s.stackTop, 0);
    // Nothing was logged, so the refusal comes before any output.
    EXPECT_EQ(errorOutput.str(), "");
}

TEST_F(HostNatives, MathDrawsFromTheMachinesRandomState) {
    // Index 12 with equal bounds gives that bound; with distinct ones a value between them.
    EXPECT_EQ(logOfMain("  PUSH_I32 5\n  PUSH_I32 5\n  NATIVE Math 12\n  INT_TO_STRING\n  NATIVE Debug 1"),
              (Lines{"5"}));
    vm = std::make_unique<ClientVM>(*headless);
    // The bounds are pushed as 9 and then 3; the checks below accept either end, inclusive.
    Lines drawn = logOfMain("  PUSH_I32 9\n  PUSH_I32 3\n  NATIVE Math 12\n  INT_TO_STRING\n  NATIVE Debug 1");
    ASSERT_EQ(drawn.size(), 1u);
    const int value = std::stoi(drawn[0]);
    EXPECT_GE(value, 3);
    EXPECT_LE(value, 9);
}

// Each case runs on a fresh machine; failed calls log their code and then their message.
TEST_F(HostNatives, SystemTextsAndQueries) {
    const struct {
        const char* body;
        Lines log;
    } cases[] = {
        {"  NATIVE System 14\n  NATIVE Debug 1", {"maemo"}},
        {"  NATIVE System 17\n  NATIVE Debug 1", {"KeltuEmulatorIMEI"}},
        {"  NATIVE System 4\n  NATIVE Debug 1", {"No Callstack available"}},
        {"  NATIVE System 6\n  INT_TO_STRING\n  NATIVE Debug 1", {"0"}},
        {"  NATIVE System 7\n  INT_TO_STRING\n  NATIVE Debug 1", {"0"}},
        // 13 pops two slots and 16 one, with no other effect.
        {"  PUSH_I32 5\n  PUSH_I32 1\n  PUSH_I32 2\n  NATIVE System 13\n  INT_TO_STRING\n  NATIVE Debug 1", {"5"}},
        {"  PUSH_I32 5\n  PUSH_I32 1\n  NATIVE System 16\n  INT_TO_STRING\n  NATIVE Debug 1", {"5"}},
        {"  NATIVE System 42", {"10", "VMException: System:42"}},
        {"  NATIVE System -1", {"10", "VMException: System:-1"}},
        // What needs the window, or fonts without a GUI application, is refused, not faked.
        {"  NATIVE System 10", {"13", "UnsupportedFeatureException: graphics need a GUI application"}},
        {"  PUSH_I32 1\n  NATIVE System 15", {"13", "UnsupportedFeatureException: touch events need the window"}},
        // Extension 3 is no compiled-in one, and the application has no module 3.so.
        {"  EXT_NATIVE 3 1", {"10", "VMException: DLL not supported"}},
        {"  PUSH_I32 2\n  NATIVE System 9", {"6", "InvalidArgumentException: Invalid timezone"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        vm = std::make_unique<ClientVM>(*headless);
        EXPECT_EQ(logOfMain(c.body), c.log);
    }
}

// System 8 gives the wall clock in milliseconds and System 3 the milliseconds since start, each
// cut to 32 bits.
TEST_F(HostNatives, SystemClocksGiveTheLow32BitsOfTheServicesTimes) {
    const Lines log = logOfMain(
        "  NATIVE System 8\n  INT_TO_STRING\n  NATIVE Debug 1\n  NATIVE System 3\n  INT_TO_STRING\n  NATIVE Debug 1");
    ASSERT_EQ(log.size(), 2u);
    const TInt64 now = headless->currentTimeMillis();
    // Subtracting as unsigned 32-bit values keeps the gap right across a wrap: a logged 0xFFFFFFFE
    // against a current low word of 5 gives 7.
    const TInt32 behind = TInt32(TUint32(now) - TUint32(std::stoi(log[0])));
    EXPECT_LE(behind, 1000);
    EXPECT_GE(behind, 0);
    const TInt32 sinceStart = std::stoi(log[1]);
    EXPECT_GE(sinceStart, 0);
    // The host's own count is read after the run, so it is an upper bound for the logged one.
    EXPECT_LE(sinceStart, headless->millisSinceStart());
}

// System 9 with argument 1 gives a UTC date and time, and System 5 takes it off the stack as the
// application object.
TEST_F(HostNatives, SystemDateTimeIsAnObjectInACell) {
    // The result is registered as the application object, so that the test
    // can look at it.
    loadMain("  PUSH_I32 1\n  NATIVE System 9\n  NATIVE System 5");
    vm->runMain();
    const TInt32 cell = vm->applicationObject();
    // The value is a pointer cell whose word 0 refers to the DateTime object in the heap.
    ASSERT_EQ(HeapEntry::ofReference(cell)->gcCode, GC_CODE_POINTER_CELL);
    const Vantel::DateTime* now = vm->heap().object<Vantel::DateTime>(word(cell, 0), Vantel::DateTime::kHeapType);
    EXPECT_EQ(now->timezone(), Vantel::DateTime::Utc);
    EXPECT_EQ(now->year(), QDateTime::currentDateTimeUtc().date().year());
}

TEST_F(HostNatives, RestartEndsTheInvocationWithARestartRequest) {
    loadMain("  PUSH_STRING text\n  NATIVE System 2", "string text \"again\"\n");
    // System 2 ends runMain with ApplicationRestart, and the machine is left idle.
    EXPECT_THROW(vm->runMain(), ApplicationRestart);
    EXPECT_TRUE(vm->isIdle());
}

// The exit event handler would log a line, but the child process must exit with status 0 and an
// empty error stream, so the handler never runs.
TEST_F(HostNatives, ExitEndsTheProcessWithStatusZeroAndNoCallback) {
    loadApplication(R"(
export "main" main main
export "<*application>.exit event" exitEvent exitEvent
string text "exit event"
method main
method exitEvent params 1
main:
  NATIVE System 1
  RETURN 0 1
exitEvent:
  PUSH_STRING text
  NATIVE Debug 1
  RETURN 0 2
)");
    EXPECT_EXIT(vm->runMain(), ::testing::ExitedWithCode(0), "^$");
}

TEST_F(HostNatives, TheFirstInternalThrowFormIsPreferredAndTheSecondUsedWithoutIt) {
    const std::string divide = R"(
export "main" main main
method main
main:
  PUSH_I32 1
  PUSH_I32 0
  DIV
  RETURN 0 1
)";
    // The error method logs code 3 and then the message of the division by zero.
    const Lines expected{"3", "DivisionByZeroException: Division by zero."};

    // Only the second form is exported here, so the client falls back to it.
    loadApplication(divide + loggingErrorMethod("vminternalthrow(<int>,<*string>)"));
    vm->runMain();
    EXPECT_EQ(takeLog(), expected);

    // With both forms the first is taken: the second one's method would log
    // a marker instead.
    vm = std::make_unique<ClientVM>(*headless);
    // The default error method exports the first form, and "other" exports the second.
    loadApplication(divide + loggingErrorMethod() + R"image(
export "vminternalthrow(<int>,<*string>)" other other
method other params 2
string marker "second form"
other:
  PUSH_STRING marker
  NATIVE Debug 1
  RETURN 0 3
)image");
    vm->runMain();
    EXPECT_EQ(takeLog(), expected);
}

// A stream reporting length -1 cannot be read, so loading fails with an IO error naming the file
// passed.
TEST_F(HostNatives, AnUnreadableImageStreamIsAnIOError) {
    class Unreadable : public VANTEL::FileInputStream {
    public:
        TInt64 length() override { return -1; }
    } stream;
    EXPECT_RUNTIME_ERROR_MESSAGE(vm->loadApplication(stream, CAppsString("index.mcb")), ErrorHandling::IO,
                                 "IOException: Could not read file: index.mcb");
}

}  // namespace
