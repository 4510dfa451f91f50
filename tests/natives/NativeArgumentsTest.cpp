// What every native family shares through NativeArguments: too few slots on
// the stack, and object references at addresses of any alignment. Each check
// runs before anything changes, so a failed call leaves the stack as it was.
#include "DateTime.h"
#include "NativeFamilies.h"
#include "NativeTestSupport.h"
#include "ObjectNatives.h"
#include "stringNative.h"
#include "vectorNative.h"

namespace {

struct FamilyCall {
    const char* name;
    NativeFamilyCall family;
    TInt32 index;
};

TInt32 intArrays(VMState* state, TInt32 index) {
    return vectorNative<int, 1>(state, index, true);
}

TEST(NativeArguments, TooFewSlotsAreAnUnderflowInEveryFamily) {
    // Each call takes one slot more than the stack holds; the guard words
    // below the stack must not be read as arguments.
    const struct {
        FamilyCall call;
        TInt32 slots;
    } cases[] = {
        {{"Fixed +", fixedNative, 7}, 3},         {{"Long +", longNative, 5}, 1},
        {{"double +", doubleNative, 2}, 3},       {{"Color channels", colorNative, 3}, 4},
        {{"Rectangle", rectangleNative, 3}, 4},   {{"IntArray insert", intArrays, 13}, 2},
        {{"String concat", stringNative, 48}, 1}, {{"DateTime fields", dateTimeNative, 4}, 7},
        {{"Encoder", encoderNative, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call.name);
        NativeStack s;
        for (TInt32 i = 0; i < c.slots; ++i) s.push(s.string("x"));
        const Slots before = s.slots();
        EXPECT_RUNTIME_ERROR_MESSAGE(c.call.family(&s.state(), c.call.index), ErrorHandling::Runtime,
                                     "RuntimeException: operand stack underflow");
        EXPECT_EQ(s.slots(), before);
    }
}

TEST(NativeArguments, TargetsAndObjectReferencesMayHaveAnyAlignment) {
    // A word two bytes into a plain entry (as the code-unit addresses of
    // String 12 are) receives a new date-time, which is then read through it.
    NativeStack s;
    const TInt32 box = s.variable({0, 0});
    const TInt32 unaligned = box + 2;
    s.push(unaligned);
    s.call(dateTimeNative, 1);
    EXPECT_EQ(s.state().stackTop, -1);
    const TInt32 date = loadVariable<TInt32>(unaligned);
    EXPECT_NE(s.heap().object<Vantel::DateTime>(date, Vantel::DateTime::kHeapType), nullptr);

    s.push(unaligned);
    s.call(dateTimeNative, 13);  // its timezone
    EXPECT_EQ(s.slots(), Slots{Vantel::DateTime::Local});
}

}  // namespace
