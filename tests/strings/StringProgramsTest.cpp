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

TEST_F(StringProgramsTest, SplitHandsOutAnArrayHolder) {
    vm.invoke("split");
    EXPECT_EQ(vm.reported, std::vector<TInt32>{1});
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
