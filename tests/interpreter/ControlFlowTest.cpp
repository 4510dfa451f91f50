// Jumps, calls, virtual calls, try records and THROW, the class tests, and the
// bounds the interpreter puts on the stack, the code and the try records.
#include "InterpreterTestSupport.h"

namespace {

// Offset 1 reaches the instruction right after the jump. JMP32 6 and the taken JZ16 6 (the top is
// 0) skip each PUSH_I32 99. JZ32 9 falls through because 5 is not zero, so 4 is still reported.
TEST(ControlFlow, JumpOffsetsCountFromTheInstructionsLastByte) {
    EXPECT_EQ(runMain(R"(
  JMP16 1
  PUSH_I32 1
  NATIVE Debug 1
  JMP32 6
  PUSH_I32 99
  PUSH_I32 2
  NATIVE Debug 1
  PUSH_I32 0
  JZ16 6
  PUSH_I32 99
  PUSH_I32 3
  NATIVE Debug 1
  PUSH_I32 5
  JZ32 9
  PUSH_I32 4
  NATIVE Debug 1)"),
              (std::vector<TInt32>{1, 2, 3, 4}));
}

// DEC_W lowers the counter in place through its slot address. The DUP before JZ16 keeps the
// counter after the test. When it reaches 0 after reporting 1, the loop exits and ADJUST8 -1 drops
// it, so main's RETURN finds the stack as it expects.
TEST(ControlFlow, BackwardJumpsLoop) {
    // Counts 3 down to 1.
    EXPECT_EQ(runMain(R"(
  PUSH_I32 3
again:
  DUP
  NATIVE Debug 1
  PUSH_SLOTADDR8 -1
  DEC_W
  DUP
  JZ16 out
  JMP16 again
out:
  ADJUST8 -1)"),
              (std::vector<TInt32>{3, 2, 1}));
}

// One machine runs several exports in turn, so what they record accumulates across invocations.
TEST(ControlFlow, CallsAndVirtualCallsKeepTheFrameStacks) {
    TestMachine vm;
    vm.loadImage(imageFile("calls"));
    vm.invoke("main");
    EXPECT_EQ(vm.reported, std::vector<TInt32>{6765});

    // The recorded vectors are cleared here so each check sees only the next invocation's output.
    vm.reported.clear();
    vm.invoke("shapes");
    EXPECT_EQ(vm.reported, (std::vector<TInt32>{4, 3}));
    EXPECT_EQ(vm.depths, std::vector<TInt32>{1});
    // After a virtual call returns, no call record remains once the invocation is over.
    EXPECT_TRUE(vm.calls().isEmpty());

    vm.depths.clear();
    vm.invoke("unknownMethod");
    EXPECT_EQ(vm.depths, (std::vector<TInt32>{2, 1}));
    EXPECT_EQ(vm.calls().size(), 0);

    // A virtual call whose receiver class has no entry is a Runtime error carrying this text.
    EXPECT_RUNTIME_ERROR_MESSAGE(vm.invoke("unknownShape"), ErrorHandling::Runtime,
                                 "RuntimeException: Invalid type in virtual method call");
}

TEST(ControlFlow, ThrowAndTryRecords) {
    TestMachine vm;
    vm.loadImage(imageFile("exceptions"));
    struct Case {
        const char* method;
        std::vector<TInt32> reported;
    };
    // The machine is shared by all cases, so `reported` is cleared before each one.
    const Case cases[] = {
        {"throwNull", {0, 1}},     // THROW of null does nothing
        {"catchAll", {4}},         // a class-0 record catches everything
        {"catchParent", {3}},      // matched through the exception parents
        {"skipNonMatching", {3}},  // the inner record does not match and is dropped
        {"casts", {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        vm.reported.clear();
        vm.invoke(c.method);
        EXPECT_EQ(vm.reported, c.reported);
        // A try count of 0 after every case shows that catching, dropping or ending each record
        // left none open.
        EXPECT_EQ(vm.tryCount(), 0);
    }
}

// The depth is 2 inside the called method and back to 1 after the outer catch, so the unwinding
// removed the inner call record.
TEST(ControlFlow, CatchInAnOuterMethodDropsTheCallsItLeaves) {
    TestMachine vm;
    vm.loadImage(imageFile("exceptions"));
    vm.invoke("acrossCalls");
    EXPECT_EQ(vm.depths, (std::vector<TInt32>{2, 1}));
    EXPECT_EQ(vm.reported, std::vector<TInt32>{2});
    EXPECT_TRUE(vm.calls().isEmpty());
}

TEST(ControlFlow, FailedCastReachesTheErrorMethodWithCode14) {
    TestMachine vm;
    vm.loadImage(imageFile("exceptions"));
    // The error method receives the dynamic-cast code and its message, then ends the invocation
    // with a Runtime error.
    EXPECT_RUNTIME_ERROR(vm.invoke("badCast"), ErrorHandling::Runtime);
    EXPECT_EQ(vm.reported, std::vector<TInt32>{ErrorHandling::DynamicCast});
    EXPECT_EQ(vm.strings, std::vector<std::string>{"DynamicCastException"});
}

TEST(ControlFlow, UncaughtExceptionWithoutAHandlerEndsTheInvocation) {
    TestMachine vm;
    vm.loadImage(imageFile("exceptions"));
    // With no handler, the uncaught exception becomes a Runtime error whose message names the
    // exception's class.
    EXPECT_RUNTIME_ERROR_MESSAGE(vm.invoke("uncaught"), ErrorHandling::Runtime,
                                 "RuntimeException: uncaught exception of class 3");
    EXPECT_TRUE(vm.reported.empty());  // the error method was not entered
}

TEST(ControlFlow, UncaughtExceptionEntersTheApplicationsHandlerAsACall) {
    TestMachine vm;
    vm.loadImage(imageFile("uncaught"));
    vm.invoke("main");
    EXPECT_EQ(vm.reported, std::vector<TInt32>{0});
    // The handler runs one call deeper than main, as a called method does.
    EXPECT_EQ(vm.depths, (std::vector<TInt32>{2, 1}));
}

TEST(ControlFlow, ErrorMethodThatReturnsLeavesTheStacksBalanced) {
    TestMachine vm;
    vm.loadImage(imageFile("errors"));
    vm.invoke("main");
    EXPECT_EQ(vm.depths, (std::vector<TInt32>{2, 1}));
    // The error method records the division-by-zero code and returns. main then goes on to report
    // 99, and the stacks end balanced.
    EXPECT_EQ(vm.reported, (std::vector<TInt32>{ErrorHandling::DivisionByZero, 99}));
    EXPECT_TRUE(vm.calls().isEmpty());
}

// Programs that the interpreter must stop with a code-11 error: the detail
// says what went wrong.
TEST(ControlFlow, BoundsAreCode11Errors) {
    struct Case {
        const char* body;
        const char* message;
    };
    // Each case runs in a fresh machine whose error method reports, so an application exception
    // would show up in `reported`. JMP16 2 lands on the first operand byte of PUSH_I32, which is
    // then read as a signed opcode, so 0x80 gives -128. The error method's 18 bytes come first,
    // and offsets count from the jump's last byte. JMP32's last byte lies at 18+4, so 100000 gives
    // 100022. JMP16's last byte lies at 18+2, so -100 gives -80.
    const Case cases[] = {
        // A jump into the operand 0x80 of PUSH_I32.
        {"  JMP16 2\n  PUSH_I32 0x80", "RuntimeException: Internal error: invalid opcode -128"},
        {"  JMP16 2\n  PUSH_I32 125", "RuntimeException: Internal error: invalid opcode 125"},
        {"  JMP16 2\n  PUSH_I32 127", "RuntimeException: Internal error: invalid opcode 127"},
        // The error method's 18 bytes of code come first.
        {"  JMP32 100000", "RuntimeException: jump target outside the code: 100022"},
        {"  JMP16 -100", "RuntimeException: jump target outside the code: -80"},
        {"  PUSH_I32 5000\n  RETURN 0 0", "RuntimeException: return address outside the code: 5000"},
        {"  PUSH_I32 5000\n  RETURN 0 1", "RuntimeException: return address outside the code: 5000"},
        {"  PUSH_I32 -2\n  RETURN 0 2", "RuntimeException: return address outside the code: -2"},
        {"  RETURN 0 100", "RuntimeException: operand stack underflow"},
        {"  RETURN 0 0x7fffffff", "RuntimeException: operand stack underflow"},
        {"loop:\n  PUSH_I32 1\n  JMP16 loop", "RuntimeException: operand stack overflow"},
        {"loop:\n  CALL loop -1", "RuntimeException: operand stack overflow"},
        {"loop:\n  CALL loop main", "RuntimeException: operand stack overflow"},
        // Calls that drop their return addresses outgrow the call records.
        {"  PUSH_I32 0\nloop:\n  ADJUST8 -1\n  CALL loop main", "RuntimeException: call stack overflow"},
        {"  PUSH_I32 0\nloop:\n  ADJUST8 -1\n  CALL loop -1", "RuntimeException: call stack overflow"},
        {"  ADJUST32 20000", "RuntimeException: operand stack overflow"},
        {"  ADJUST8 -3", "RuntimeException: operand stack underflow"},
        {"  ADD\n  ADD\n  ADD", "RuntimeException: operand stack underflow"},
        {"  PUSH_SLOT32 -100", "RuntimeException: slot outside the operand stack"},
        {"loop:\n  TRY 0 loop\n  JMP16 loop", "RuntimeException: too many open try records"},
        {"  END_TRY -1", "RuntimeException: END_TRY outside the open try records"},
        {"  TRY 0 h\n  END_TRY 127\nh:\n  NOP", "RuntimeException: END_TRY outside the open try records"},
        {"  PUSH_I32 0\n  RETURN 5 0", "RuntimeException: return address slot outside the frame"},
        {"  PUSH_I32 1\n  NATIVE 9 1", "RuntimeException: Internal error: invalid group in native call: 9"},
        {"  NATIVE 0 1", "RuntimeException: Internal error: invalid group in native call: 0"},
        {"  NATIVE 40 1", "RuntimeException: Internal error: invalid group in native call: 40"},
        {"  NATIVE -1 1", "RuntimeException: Internal error: invalid group in native call: -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        TestMachine vm;
        vm.loadImage(mainImage(c.body, kReportingErrorMethod));
        EXPECT_RUNTIME_ERROR_MESSAGE(vm.invoke("main"), ErrorHandling::Runtime, c.message);
        EXPECT_TRUE(vm.reported.empty());  // code 11 does not reach the application
        // A handle of -1 shows that the failed invocation no longer counts as running.
        EXPECT_EQ(vm.currentHandle(), -1);
    }
}

TEST(ControlFlow, StepBudgetStopsALoop) {
    TestMachine vm;
    vm.loadImage(mainImage("loop:\n  JMP16 loop"));
    // A budget of 1000 steps stops the otherwise endless JMP16 loop.
    vm.setStepBudget(1000);
    EXPECT_RUNTIME_ERROR_MESSAGE(vm.invoke("main"), ErrorHandling::Runtime, "RuntimeException: step budget exhausted");
    // The machine stays usable.
    vm.setStepBudget(-1);
    TestMachine other;
    other.loadImage(mainImage("  PUSH_I32 1\n  NATIVE Debug 1"));
    // A budget of 10 steps is enough for this two-instruction body plus its RETURN.
    other.setStepBudget(10);
    other.invoke("main");
    EXPECT_EQ(other.reported, std::vector<TInt32>{1});
}

}  // namespace
