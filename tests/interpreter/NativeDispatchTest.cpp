// The dispatch of NATIVE by group through the group list.
#include "ErrorAssertions.h"
#include "NativeDispatch.h"
#include "gtest/gtest.h"

namespace {

TEST(NativeDispatch, GroupsThatAreNotGroupsAreInternalErrors) {
    VMState state;
    // Each value is passed as a raw TInt32, and the message ends with it in decimal, so -128 must
    // yield "...native call: -128".
    for (TInt32 group : {0, 2, 9, 37, 40, 127, -1, -128}) {
        SCOPED_TRACE(group);
        EXPECT_RUNTIME_ERROR_MESSAGE(
            NativeDispatcher::call(&state, group, 1), ErrorHandling::Runtime,
            "RuntimeException: Internal error: invalid group in native call: " + std::to_string(group));
    }
}

// An unknown index names the group's prefix as the group list gives it.
TEST(NativeDispatch, UnknownIndicesCarryTheGroupsPrefix) {
    TInt32 stack[8] = {};
    VMState state;
    state.stack = stack;
    const struct {
        NativeGroup group;
        TInt32 index;
        // The expected text after "VMException: ", copied as the group list spells each prefix;
        // note the spacing and case differ, as in "Hash:99" and "double: 99".
        const char* detail;
    } cases[] = {
        {NativeGroup::String, 54, "String: 54"}, {NativeGroup::Hash, 99, "Hash:99"},
        {NativeGroup::Fixed, 99, "Fixed: 99"},   {NativeGroup::Double, 99, "double: 99"},
        {NativeGroup::IntArray, 1, "Vector: 1"}, {NativeGroup::Rectangle, 99, "Rectangle: 99"},
        {NativeGroup::Encoder, 3, "Encoder: 3"}, {NativeGroup::KeyEvent, 99, "KeyEvent: 99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        // Reset before every case so the check below proves that a failing call leaves the stack
        // top at 3 rather than popping operands.
        state.stackTop = 3;
        EXPECT_RUNTIME_ERROR_MESSAGE(NativeDispatcher::call(&state, c.group, c.index), ErrorHandling::VM,
                                     std::string("VMException: ") + c.detail);
        EXPECT_EQ(state.stackTop, 3);
    }
}

TEST(NativeDispatch, TouchIgnoresAnUnknownIndex) {
    TInt32 stack[4] = {1, 2, 3, 4};
    VMState state;
    state.stack = stack;
    state.stackTop = 3;
    // Touch does not raise an error for an unknown index; the call returns the current stack top,
    // here 3.
    EXPECT_EQ(NativeDispatcher::call(&state, NativeGroup::Touch, 99), 3);
    EXPECT_EQ(state.stackTop, 3);
}

// Groups that need the host's services or the client machine refuse a bare machine.
TEST(NativeDispatch, HostGroupsNeedTheirContext) {
    TInt32 stack[4] = {};
    VMState state;
    state.stack = stack;
    state.stackTop = 0;
    // Called with a stack top of 0, so the refusal comes before any operand is needed.
    EXPECT_RUNTIME_ERROR(NativeDispatcher::call(&state, NativeGroup::Debug, 1), ErrorHandling::UnsupportedFeature);
    EXPECT_RUNTIME_ERROR(NativeDispatcher::call(&state, NativeGroup::System, 3), ErrorHandling::UnsupportedFeature);
    state.stackTop = 1;  // the random int's two bounds
    EXPECT_RUNTIME_ERROR(NativeDispatcher::call(&state, NativeGroup::Math, 12), ErrorHandling::UnsupportedFeature);
    // The refusal leaves both bounds in place, so the top stays at 1.
    EXPECT_EQ(state.stackTop, 1);
}

}  // namespace
