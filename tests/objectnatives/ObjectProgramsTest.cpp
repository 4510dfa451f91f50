// Date-time, encoder and hash natives reached from an assembled program.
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

// The digests are those of "abc" in one step and of "abcabc" fed in two
// pieces: SHA-256 ba78...15ad and bbb5...1c2c.
TEST(ObjectPrograms, ByteArraysLiveInArrayVariables) {
    TestMachine vm;
    vm.loadImage(imageFile("dates"));
    vm.invoke("byteArrays");
    EXPECT_EQ(vm.reported, (std::vector<TInt32>{6, 'h', 'o', 32, -70, -83, -69, 44}));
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
