// What every native family shares through NativeArguments: too few slots on
// the stack, string arguments that are not string values, and object
// references at addresses of any alignment. Each check runs before anything
// changes, so a failed call leaves the stack as it was.
#include "DateTime.h"
#include "NativeFamilies.h"
#include "NativeStack.h"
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
        {{"Fixed +", groupCall(NativeGroup::Fixed), 7}, 3},
        {{"Long +", longNative, 5}, 1},
        {{"double +", groupCall(NativeGroup::Double), 2}, 3},
        {{"Color channels", groupCall(NativeGroup::Color), 3}, 4},
        {{"Rectangle", groupCall(NativeGroup::Rectangle), 3}, 4},
        {{"IntArray insert", intArrays, 13}, 2},
        {{"String concat", stringNative, 48}, 1},
        {{"DateTime fields", dateTimeNative, 4}, 7},
        {{"Encoder", encoderNative, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call.name);
        NativeStack s;
        for (TInt32 i = 0; i < c.slots; ++i) s.push(s.newString("x"));
        const Slots before = s.slots();
        EXPECT_RUNTIME_ERROR_MESSAGE(c.call.family(&s.state(), c.call.index), ErrorHandling::Runtime,
                                     "RuntimeException: operand stack underflow");
        EXPECT_EQ(s.slots(), before);
    }
}

TEST(NativeArguments, StringArgumentsMustBeLivePointerCells) {
    const FamilyCall readers[] = {
        {"String length", stringNative, 10},
        {"Fixed parse", groupCall(NativeGroup::Fixed), 4},
        {"double parse", groupCall(NativeGroup::Double), 22},
        {"Encoder UTF-8", encoderNative, 1},
    };
    for (const FamilyCall& reader : readers) {
        SCOPED_TRACE(reader.name);
        NativeStack s;
        const TInt32 cell = s.newString("1");
        const TInt32 object = loadVariable<TInt32>(cell);
        // Words that hold the string object's reference without being its
        // pointer cell: a plain word entry, and a slot of the operand stack.
        const TInt32 plainWord = s.variable({object});
        s.push(object);
        const TInt32 stackWord = TInt32(VmMemory::toWord(&s.state().stack[0]));
        const TInt32 freedCell = s.newString("1");
        s.heap().free(freedCell);

        // The plain entry is a live heap entry of another type; the stack slot
        // and the freed cell are no live entries at all. Each is refused before
        // anything changes.
        const struct {
            TInt32 reference;
            const char* message;
        } refused[] = {
            {plainWord, "RuntimeException: string argument is not a string value"},
            {stackWord, nullptr},
            {freedCell, nullptr},
        };
        for (const auto& r : refused) {
            s.push(r.reference);
            const Slots before = s.slots();
            if (r.message)
                EXPECT_RUNTIME_ERROR_MESSAGE(reader.family(&s.state(), reader.index), ErrorHandling::Runtime,
                                             r.message);
            else
                EXPECT_RUNTIME_ERROR(reader.family(&s.state(), reader.index), ErrorHandling::Runtime);
            EXPECT_EQ(s.slots(), before);
            s.state().stackTop--;
        }

        // The string value itself is taken.
        s.push(cell);
        EXPECT_NO_THROW(s.call(reader.family, reader.index));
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
