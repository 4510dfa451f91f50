// Colour and geometry natives: values in slots, variables through
// references, the checks (ErrorHandling::InvalidArgument, nothing changed) and the unknown indices of
// every plain family.
#include "NativeFamilies.h"
#include "NativeStack.h"

namespace {

// Error code that every refused geometry or colour check is expected to raise; the case tables
// list it as their last field.
constexpr TInt32 kInvalid = ErrorHandling::InvalidArgument;

TEST(ColorNative, ValuesAndPredefinedColours) {
    // Index 26 packs three channels with an opaque alpha (255, 0, 0 gives 0xFFFF0000). Index 25
    // takes four, and its fourth slot becomes the top byte (0x11, 0x22, 0x33, 0x44 gives
    // 0x44112233). A channel outside 0 to 255, such as 256, -1 or 300, is refused. Indices 4 to 7
    // read the three colour bytes and the top byte of 0x80112233. Index 12 is equality and 13
    // inequality. 14 to 24 take no argument and push a fixed colour.
    expectSlots(groupCall(NativeGroup::Color), {
                                                   {26, {255, 0, 0}, {TInt32(0xFFFF0000)}},
                                                   {26, {1, 2, 3}, {TInt32(0xFF010203)}},
                                                   {25, {0x11, 0x22, 0x33, 0x44}, {0x44112233}},
                                                   {25, {256, 0, 0, 0}, {}, kInvalid},
                                                   {25, {0, 0, 0, -1}, {}, kInvalid},
                                                   {26, {0, 300, 0}, {}, kInvalid},
                                                   {4, {TInt32(0x80112233)}, {0x11}},
                                                   {5, {TInt32(0x80112233)}, {0x22}},
                                                   {6, {TInt32(0x80112233)}, {0x33}},
                                                   {7, {TInt32(0x80112233)}, {128}},
                                                   {12, {5, 5}, {1}},
                                                   {12, {5, 6}, {0}},
                                                   {13, {5, 6}, {1}},
                                                   {14, {}, {TInt32(0xFFFF0000)}},
                                                   {17, {}, {TInt32(0xFF000000)}},
                                                   {23, {}, {TInt32(0xFF964B00)}},
                                                   {24, {}, {TInt32(0xFFFF7F00)}},
                                               });
    // The predefined colours push one slot above what is there.
    NativeStack s;
    // The 7 below is not an argument of index 18; it must stay in slot 0 with the colour pushed
    // above it.
    s.push(7);
    s.call(NativeGroup::Color, 18);
    EXPECT_EQ(s.slots(), (Slots{7, -1}));
}

TEST(ColorNative, Variables) {
    // One call on a colour variable; `more` are the arguments pushed above the variable's
    // reference.
    struct Case {
        TInt32 index;
        Slots more;
        TUint32 after;  // of a variable that held 0x80112233
        // Nonzero means the call must fail with this code and leave the variable at 0x80112233.
        TInt32 error;
    } cases[] = {
        {1, {}, 0xFFFFFFFF, 0},           {2, {0x01020304}, 0x01020304, 0}, {3, {1, 2, 3, 4}, 0x04010203, 0},
        {3, {1, 2, 256, 4}, 0, kInvalid}, {8, {0xAA}, 0x80AA2233, 0},       {9, {0xAA}, 0x8011AA33, 0},
        {10, {0xAA}, 0x801122AA, 0},      {11, {0}, 0x00112233, 0},         {11, {256}, 0, kInvalid},
        {8, {-1}, 0, kInvalid},
    };
    // Index 1 sets all ones and 2 stores the given word. Index 3 builds from four channels with
    // the fourth on top (1, 2, 3, 4 gives 0x04010203). 8, 9 and 10 replace one colour byte and 11
    // replaces the top byte. A channel of 256 or -1 is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        NativeStack s;
        // Each case starts from a fresh machine, so one case's writes cannot reach the next.
        const TInt32 r = s.variable({TInt32(0x80112233)});
        s.push(r).push(c.more);
        if (c.error) {
            // The family is called directly here because `call` would also check the returned top;
            // the word read afterwards must still be the starting value.
            EXPECT_RUNTIME_ERROR(groupCall(NativeGroup::Color)(&s.state(), c.index), c.error);
            EXPECT_EQ(s.words(r, 1), (Slots{TInt32(0x80112233)}));
            continue;
        }
        s.call(NativeGroup::Color, c.index);
        // A successful setter consumes the reference and all of its arguments.
        EXPECT_EQ(s.state().stackTop, -1);
        EXPECT_EQ(s.words(r, 1), (Slots{TInt32(c.after)}));
    }
}

// A call on a variable of a geometry group: the arguments after the reference,
// the variable's words afterwards (unchanged when the call fails).
struct VariableCase {
    TInt32 index;
    // Words of the variable before the call; its reference is pushed below `more`.
    Slots before;
    Slots more;
    // Expected words afterwards, compared over `before.size()` words, so `after` must be as long
    // as `before`.
    Slots after;
    // Zero means the call is expected to succeed.
    TInt32 error = 0;
};

void expectVariables(const NativeFamilyCall& family, const std::vector<VariableCase>& cases) {
    for (const VariableCase& c : cases) {
        // The trace shows the variable's words and the arguments as one run of inputs, the way a
        // slot case would show them.
        SCOPED_TRACE(describe(SlotCase{c.index, c.before + c.more, {}}));
        NativeStack s;
        const TInt32 r = s.variable(c.before);
        s.push(r).push(c.more);
        if (c.error) {
            EXPECT_RUNTIME_ERROR(family(&s.state(), c.index), c.error);
            // Only as many words as the variable was made with are compared, so a failed check
            // must have written none of them.
            EXPECT_EQ(s.words(r, c.before.size()), c.before);
            continue;
        }
        s.call(family, c.index);
        // Setters return nothing: the stack must be empty again.
        EXPECT_EQ(s.state().stackTop, -1);
        EXPECT_EQ(s.words(r, c.before.size()), c.after);
    }
}

// A call whose first argument is a reference to a variable and whose result is in slots.
void expectReads(const NativeFamilyCall& family, TInt32 index, const Slots& variable, const Slots& result) {
    // The reference is the only argument, and the result slots replace it.
    SCOPED_TRACE(index);
    NativeStack s;
    s.push(s.variable(variable));
    s.call(family, index);
    EXPECT_EQ(s.slots(), result);
}

TEST(RangeNative, SettersChecksAndComparison) {
    NativeStack other;
    // Index 3 takes two bounds and stores the first with the count from the first to the second
    // inclusive: 2, 5 gives 2 and 5 - 2 + 1 = 4, and 3, 3 gives a count of 1. A second bound below
    // the first, or a negative first bound, is refused. Index 4 stores both words as given but
    // refuses a negative second one. Indices 7 and 8 set one word each, and 8 refuses -1. Indices
    // 11 and 12 both leave 3 and -1 from the argument 3, and 11 refuses -3.
    expectVariables(groupCall(NativeGroup::Range), {
                                                       {1, {4, 5}, {}, {0, 0}},
                                                       {3, {9, 9}, {2, 5}, {2, 4}},
                                                       {3, {9, 9}, {3, 3}, {3, 1}},
                                                       {3, {9, 9}, {5, 2}, {}, kInvalid},
                                                       {3, {9, 9}, {-1, 2}, {}, kInvalid},
                                                       {4, {9, 9}, {2, 0}, {2, 0}},
                                                       {4, {9, 9}, {2, -1}, {}, kInvalid},
                                                       {7, {1, 2}, {6}, {6, 2}},
                                                       {8, {1, 2}, {6}, {1, 6}},
                                                       {8, {1, 2}, {-1}, {}, kInvalid},
                                                       {11, {1, 2}, {3}, {3, -1}},
                                                       {12, {1, 2}, {3}, {3, -1}},
                                                       {11, {1, 2}, {-3}, {}, kInvalid},
                                                   });
    // Index 5 reads the first word of the range and 6 the second.
    expectReads(groupCall(NativeGroup::Range), 5, {4, 7}, {4});
    expectReads(groupCall(NativeGroup::Range), 6, {4, 7}, {7});
    // Indices 9 and 10 take two ranges of two slots each. 9 is 1 only when both words match (1, 2
    // against 1, 3 gives 0). 10 gives 1 for ranges whose first words differ.
    expectSlots(groupCall(NativeGroup::Range), {
                                                   {9, {1, 2, 1, 2}, {1}},
                                                   {9, {1, 2, 1, 3}, {0}},
                                                   {10, {1, 2, 0, 2}, {1}},
                                               });
    NativeStack s;
    const TInt32 r = s.variable({0, 0});
    // Index 2 takes the destination reference below the source reference and copies the source's
    // two words into the destination.
    s.push({r, s.variable({8, 9})});
    s.call(NativeGroup::Range, 2);
    EXPECT_EQ(s.words(r, 2), (Slots{8, 9}));
}

TEST(SizeAndPositionNatives, ChecksAndNullVariables) {
    // Size setters refuse a negative width or height in either word. Index 6 sets the first word
    // and 7 the second.
    expectVariables(groupCall(NativeGroup::Size), {
                                                      {1, {4, 5}, {}, {0, 0}},
                                                      {3, {4, 5}, {6, 7}, {6, 7}},
                                                      {3, {4, 5}, {-6, 7}, {}, kInvalid},
                                                      {3, {4, 5}, {6, -7}, {}, kInvalid},
                                                      {6, {4, 5}, {8}, {8, 5}},
                                                      {7, {4, 5}, {8}, {4, 8}},
                                                      {7, {4, 5}, {-8}, {}, kInvalid},
                                                  });
    // Position takes the same indices, but negative words are stored as they are.
    expectVariables(groupCall(NativeGroup::Position), {
                                                          {1, {4, 5}, {}, {0, 0}},
                                                          {3, {4, 5}, {-6, -7}, {-6, -7}},
                                                          {6, {4, 5}, {-8}, {-8, 5}},
                                                          {7, {4, 5}, {-8}, {4, -8}},
                                                      });
    expectReads(groupCall(NativeGroup::Size), 4, {4, 5}, {4});
    expectReads(groupCall(NativeGroup::Position), 5, {4, 5}, {5});
    // Size 8 and 9 each give 1 for the two pairs shown. Position 9 gives 0 for the equal pair 1, 2
    // and 1, 2, so it is not an equality test.
    expectSlots(groupCall(NativeGroup::Size), {{8, {1, 2, 1, 2}, {1}}, {9, {1, 2, 2, 1}, {1}}});
    expectSlots(groupCall(NativeGroup::Position), {{8, {-1, 2, -1, 2}, {1}}, {9, {1, 2, 1, 2}, {0}}});

    // Position indices 1 to 3 ignore a null variable; Size refuses it.
    for (TInt32 index : {1, 2, 3}) {
        // Each index gets a null reference followed by index - 1 argument slots of zero: none for
        // 1, one for 2 and two for 3.
        SCOPED_TRACE(index);
        NativeStack s;
        s.push(0);
        for (TInt32 i = 1; i < index; ++i) s.push(0);
        // Position consumes every slot and raises nothing, although the reference is null.
        s.call(NativeGroup::Position, index);
        EXPECT_EQ(s.state().stackTop, -1);
        // Starts the Size half from an empty stack whatever Position left.
        s.state().stackTop = -1;
        s.push(0);
        // Index 2 gets a real source variable and index 3 two words, so the only fault Size can
        // find is the null target.
        if (index == 2) s.push(s.variable({1, 1}));
        if (index == 3) s.push({1, 1});
        EXPECT_RUNTIME_ERROR(groupCall(NativeGroup::Size)(&s.state(), index), ErrorHandling::NullPointer);
    }
}

TEST(RectangleNative, FieldsEdgesAndChecks) {
    // The starting rectangle of four words; the edge cases below read it as 10, 0 for the first
    // pair and 5, 5 for the second.
    const Slots rect = {10, 0, 5, 5};
    // Index 3 stores all four words, negatives included. Index 12 replaces the first pair and 13
    // the second pair (13 accepts -7). 14 to 17 set single words, and 16 and 17 refuse negatives.
    // Index 18 takes a far edge and stores its distance from the first word: 12 - 10 = 2, 10 gives
    // 0, and 9 is refused. Index 19 does the same from the second word: 4 - 0 = 4, and -1 is
    // refused.
    expectVariables(groupCall(NativeGroup::Rectangle), {
                                                           {1, rect, {}, {0, 0, 0, 0}},
                                                           {3, rect, {1, 2, -3, -4}, {1, 2, -3, -4}},
                                                           {12, rect, {7, 8}, {7, 8, 5, 5}},
                                                           {13, rect, {-7, 8}, {10, 0, -7, 8}},
                                                           {14, rect, {-1}, {-1, 0, 5, 5}},
                                                           {15, rect, {-1}, {10, -1, 5, 5}},
                                                           {16, rect, {3}, {10, 0, 3, 5}},
                                                           {16, rect, {-3}, {}, kInvalid},
                                                           {17, rect, {3}, {10, 0, 5, 3}},
                                                           {17, rect, {-3}, {}, kInvalid},
                                                           {18, rect, {12}, {10, 0, 2, 5}},
                                                           {18, rect, {10}, {10, 0, 0, 5}},
                                                           {18, rect, {9}, {}, kInvalid},
                                                           {19, rect, {4}, {10, 0, 5, 4}},
                                                           {19, rect, {-1}, {}, kInvalid},
                                                       });
    // Index 4 returns the first pair and 5 the second. 6 to 9 return single words. 10 returns
    // first plus third (10 + 5 = 15) and 11 returns second plus fourth (0 + 5 = 5).
    expectReads(groupCall(NativeGroup::Rectangle), 4, rect, {10, 0});
    expectReads(groupCall(NativeGroup::Rectangle), 5, rect, {5, 5});
    expectReads(groupCall(NativeGroup::Rectangle), 6, rect, {10});
    expectReads(groupCall(NativeGroup::Rectangle), 7, rect, {0});
    expectReads(groupCall(NativeGroup::Rectangle), 8, rect, {5});
    expectReads(groupCall(NativeGroup::Rectangle), 9, rect, {5});
    expectReads(groupCall(NativeGroup::Rectangle), 10, rect, {15});
    expectReads(groupCall(NativeGroup::Rectangle), 11, rect, {5});
    // Indices 20 and 21 take two rectangles of four slots each. 20 gives 0 when only the last word
    // differs; 21 gives 1 for the rectangle shifted by one in the first word.
    expectSlots(groupCall(NativeGroup::Rectangle), {
                                                       {20, rect + rect, {1}},
                                                       {20, rect + Slots{10, 0, 5, 6}, {0}},
                                                       {21, rect + Slots{11, 0, 5, 5}, {1}},
                                                   });
    NativeStack s;
    const TInt32 r = s.variable({0, 0, 0, 0});
    // Index 2 copies all four words of the source variable into the destination, as the Range
    // index 2 does with two.
    s.push({r, s.variable(rect)});
    s.call(NativeGroup::Rectangle, 2);
    EXPECT_EQ(s.words(r, 4), rect);
}

TEST(PlainFamilies, UnknownIndicesNameTheFamily) {
    // Math needs a generator to reach its index check at all, so its calls are bound to this one.
    MersenneTwister generator(1);
    struct Case {
        NativeFamilyCall family;
        TInt32 index;
        const char* message;
    } cases[] = {
        {groupCall(NativeGroup::Fixed), 32, "VMException: Fixed: 32"},
        {groupCall(NativeGroup::Fixed), 0, "VMException: Fixed: 0"},
        {groupCall(NativeGroup::Math, &generator), 23, "VMException: Math: 23"},
        {groupCall(NativeGroup::Math, &generator), 0, "VMException: Math: 0"},
        {groupCall(NativeGroup::Float), 17, "VMException: Float: 17"},
        {groupCall(NativeGroup::Double), 0, "VMException: double: 0"},
        {groupCall(NativeGroup::Double), 23, "VMException: double: 23"},
        {longNative, 4, "VMException: Long: 4"},
        {longNative, 39, "VMException: Long: 39"},
        {groupCall(NativeGroup::Number), 4, "VMException: Number: 4"},
        {groupCall(NativeGroup::Char), 10, "VMException: Char: 10"},
        {groupCall(NativeGroup::Color), 27, "VMException: Color: 27"},
        {groupCall(NativeGroup::Color), -1, "VMException: Color: -1"},
        {groupCall(NativeGroup::Range), 13, "VMException: Range: 13"},
        {groupCall(NativeGroup::Size), 10, "VMException: Size: 10"},
        {groupCall(NativeGroup::Position), 10, "VMException: Position: 10"},
        {groupCall(NativeGroup::Rectangle), 22, "VMException: Rectangle: 22"},
    };
    // Four slots give every family enough arguments, so the failure can only come from the index.
    // The message is "VMException: " followed by the family's name and the index; Double's name is
    // written in lower case.
    for (const Case& c : cases) {
        NativeStack s;
        s.push({1, 2, 3, 4});
        EXPECT_RUNTIME_ERROR_MESSAGE(c.family(&s.state(), c.index), ErrorHandling::VM, c.message);
        // An unknown index is refused before any slot is consumed.
        EXPECT_EQ(s.slots(), (Slots{1, 2, 3, 4}));
    }
}

}  // namespace
