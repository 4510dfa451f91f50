// The families reached from bytecode through NATIVE: small programs assembled
// at run time, reporting through the test machine's Debug natives.
#include "NativeStack.h"

namespace {

// A machine that binds Math to its own generator, as the client machine does.
class MathMachine : public TestMachine {
public:
    MersenneTwister generator{1};

    void nativeCall(TInt32 group, TInt32 index) override {
        if (group == TInt32(NativeGroup::Math)) {
            groupCall(NativeGroup::Math, &generator)(&state(), index);
            return;
        }
        TestMachine::nativeCall(group, index);
    }
};

struct ProgramRun {
    std::vector<TInt32> reported;
    std::vector<std::string> strings;
};

// Runs `body` as "main"; with `expectError`, the program must end in the
// reporting error method.
ProgramRun runProgram(const std::string& body, bool expectError = false) {
    MathMachine vm;
    vm.loadImage(mainImage(body, expectError ? kReportingErrorMethod : ""));
    if (expectError) {
        EXPECT_RUNTIME_ERROR(vm.invoke("main"), ErrorHandling::Runtime);
    } else {
        vm.invoke("main");
    }
    return {vm.reported, vm.strings};
}

TEST(NativesFromBytecode, ArrayInAnArrayVariable) {
    const ProgramRun r = runProgram(R"(
  NEW 6 2
  DUP
  NEW_ARRAY_VAR 4
  DUP
  PUSH_I32 10
  NATIVE IntArray 19
  DUP
  PUSH_I32 20
  NATIVE IntArray 19
  DUP
  NATIVE IntArray 11
  NATIVE Debug 1
  DUP
  PUSH_I32 1
  NATIVE IntArray 6
  PUSH_I32 99
  STORE_W
  DUP
  NATIVE IntArray 10
  NATIVE Debug 1
  DUP
  PUSH_I32 0
  NATIVE IntArray 8
  NATIVE Debug 1
  NATIVE Debug 7
  NATIVE Debug 2
  DUP
  NATIVE IntArray 9
  NATIVE Debug 1
  ADJUST8 -1
)");
    // count 2; element 1 written through its address; index 8 leaves the
    // array beneath element 0; the array survives a full collection.
    EXPECT_EQ(r.reported, (std::vector<TInt32>{2, 99, 10, 1, 10}));
}

TEST(NativesFromBytecode, NumbersColoursAndText) {
    const ProgramRun r = runProgram(R"(
  PUSH_I32 5
  NATIVE Fixed 3
  PUSH_I32 2
  NATIVE Fixed 3
  NATIVE Fixed 10
  NATIVE Fixed 26
  NATIVE Debug 1
  PUSH_I32 255
  PUSH_I32 0
  PUSH_I32 0
  NATIVE Color 26
  NATIVE Debug 1
  PUSH_I32 5
  PUSH_I32 5
  NATIVE Math 12
  NATIVE Debug 1
  NEW 2 2
  DUP
  PUSH_I32 1
  NATIVE Fixed 3
  PUSH_I32 3
  NATIVE Fixed 3
  NATIVE Fixed 10
  STORE_WORDS8 2
  NATIVE Fixed 25
  NATIVE Debug 3
  PUSH_I32 -7
  NATIVE Long 38
  NATIVE Long 34
  NATIVE Debug 3
)");
    EXPECT_EQ(r.reported, (std::vector<TInt32>{3, TInt32(0xFFFF0000), 5}));
    ASSERT_EQ(r.strings.size(), 2u);
    EXPECT_EQ(r.strings[0].substr(0, 12), "0.3333333332");
    EXPECT_EQ(r.strings[1], "-7");
}

// Failures of natives become application exceptions with their code and message.
TEST(NativesFromBytecode, NativeErrorsReachTheApplication) {
    struct Case {
        const char* body;
        TInt32 code;
        const char* message;
    } cases[] = {
        {"  PUSH_I32 0\n  PUSH_I32 0\n  NATIVE IntArray 30", ErrorHandling::VM, "VMException: Vector: 30"},
        {"  PUSH_I32 0\n  NATIVE IntArray 11", ErrorHandling::NullPointer, "NullPointerException: NULL pointer"},
        {"  PUSH_I32 -1\n  NATIVE Fixed 3\n  NATIVE Math 9", ErrorHandling::Math, nullptr},
        {"  NATIVE Long 4", ErrorHandling::VM, "VMException: Long: 4"},
        {"  PUSH_I32 256\n  PUSH_I32 0\n  PUSH_I32 0\n  NATIVE Color 26", ErrorHandling::InvalidArgument, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const ProgramRun r = runProgram(c.body, true);
        EXPECT_EQ(r.reported, std::vector<TInt32>{c.code});
        if (c.message) {
            EXPECT_EQ(r.strings, std::vector<std::string>{c.message});
        }
    }
}

}  // namespace
