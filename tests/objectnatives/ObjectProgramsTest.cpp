// Date-time and encoder natives reached from an assembled program.
#include "InterpreterTestSupport.h"

namespace {

TEST(ObjectPrograms, DateTimeAndEncoderThroughNative) {
    TestMachine vm;
    vm.loadImage(imageFile("dates"));
    vm.invoke("main");
    EXPECT_EQ(vm.strings, (std::vector<std::string>{"2009-03-07 08:05:00Z", "héllo"}));
    EXPECT_EQ(vm.reported, std::vector<TInt32>{2009});
    EXPECT_EQ(vm.state().stackTop, -1);
}

TEST(ObjectPrograms, InvalidFieldsReachTheErrorMethod) {
    TestMachine vm;
    vm.loadImage(imageFile("dates"));
    EXPECT_THROW(vm.invoke("badMonth"), ErrorHandlingException);
    EXPECT_EQ(vm.reported, std::vector<TInt32>{6});
    EXPECT_EQ(vm.strings, std::vector<std::string>{"InvalidArgumentException: Invalid month"});
}

}  // namespace
