// The dispatch of NATIVE by group.
#include "ErrorAssertions.h"
#include "NativeDispatch.h"
#include "gtest/gtest.h"

namespace {

struct Call {
    VMState* state = nullptr;
    TInt32 index = 0;
    int primitive = -1;  // -1: a plain family was called
};
Call lastCall;

TInt32 plainFamily(VMState* state, TInt32 index) {
    lastCall = Call{state, index, -1};
    return state->stackTop;
}
TInt32 arrayFamily(VMState* state, TInt32 index, bool primitive) {
    lastCall = Call{state, index, primitive ? 1 : 0};
    return state->stackTop;
}

TEST(NativeDispatch, GroupsThatAreNotGroupsAreInternalErrors) {
    VMState state;
    for (TInt32 group : {0, 2, 9, 37, 40, 127, -1, -128}) {
        SCOPED_TRACE(group);
        EXPECT_RUNTIME_ERROR_MESSAGE(
            NativeDispatcher::standard().call(&state, group, 1), ErrorHandling::Runtime,
            "RuntimeException: Internal error: invalid group in native call: " + std::to_string(group));
    }
}

TEST(NativeDispatch, GroupsWithoutAFamilyAreUnsupported) {
    NativeDispatcher dispatcher;
    VMState state;
    EXPECT_RUNTIME_ERROR_MESSAGE(dispatcher.call(&state, 18, 1), ErrorHandling::UnsupportedFeature,
                                 "UnsupportedFeatureException: Graphics");
}

TEST(NativeDispatch, FamiliesGetTheStateTheIndexAndForArraysWhetherElementsArePrimitive) {
    NativeDispatcher dispatcher;
    dispatcher.setFamily(NativeGroup::Hash, plainFamily);
    dispatcher.setArrayFamily(NativeGroup::IntArray, arrayFamily);
    dispatcher.setArrayFamily(NativeGroup::ObjectArray, arrayFamily);
    VMState state;

    dispatcher.call(&state, 34, 17);
    EXPECT_EQ(lastCall.state, &state);
    EXPECT_EQ(lastCall.index, 17);
    EXPECT_EQ(lastCall.primitive, -1);

    dispatcher.call(&state, 3, -5);
    EXPECT_EQ(lastCall.index, -5);
    EXPECT_EQ(lastCall.primitive, 1);

    dispatcher.call(&state, 7, 6);
    EXPECT_EQ(lastCall.primitive, 0);
}

}  // namespace
