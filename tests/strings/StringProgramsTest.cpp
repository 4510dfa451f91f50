// String natives reached from assembled programs through NATIVE, with their
// errors routed to the application's error method.
#include "InterpreterTestSupport.h"

namespace {

class StringProgramsTest : public ::testing::Test {
protected:
    TestMachine vm;
    void SetUp() override { vm.loadImage(imageFile("strings")); }
};

TEST_F(StringProgramsTest, ResultsAndEditsReachTheProgram) {
    vm.invoke("main");
    EXPECT_EQ(vm.reported, (std::vector<TInt32>{2, 2}));
    EXPECT_EQ(vm.strings, (std::vector<std::string>{"a-bX", "a-b-", "aZc", "abc", "ff"}));
    EXPECT_EQ(vm.state().stackTop, -1);
}

// A split's array is stored into an array variable and read through it; the
// pieces survive full collections on the way, whether the array is held by the
// variable or still by the operand stack alone. Vector 82 and 84 hand out a
// cell holding the array, which is itself an array argument.
TEST_F(StringProgramsTest, SplitArraysLiveInArrayVariables) {
    const struct {
        const char* method;
        std::vector<TInt32> reported;
        std::vector<std::string> strings;
    } cases[] = {
        {"split", {2}, {"a", "b"}},
        {"splitCollected", {3, 1}, {"c"}},
        {"deeperCopies", {2, 1}, {"c", "a", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        TestMachine machine;
        machine.loadImage(imageFile("strings"));
        machine.invoke(c.method);
        EXPECT_EQ(machine.reported, c.reported);
        EXPECT_EQ(machine.strings, c.strings);
        EXPECT_EQ(machine.state().stackTop, -1);
    }
}

TEST_F(StringProgramsTest, ErrorsBecomeApplicationExceptions) {
    EXPECT_THROW(vm.invoke("unknownIndex"), ErrorHandlingException);
    EXPECT_EQ(vm.reported, std::vector<TInt32>{10});
    EXPECT_EQ(vm.strings, std::vector<std::string>{"VMException: String: 54"});

    vm.reported.clear();
    vm.strings.clear();
    EXPECT_THROW(vm.invoke("badRange"), ErrorHandlingException);
    EXPECT_EQ(vm.reported, std::vector<TInt32>{5});
    EXPECT_EQ(vm.strings, std::vector<std::string>{"RangeException"});
}

}  // namespace
