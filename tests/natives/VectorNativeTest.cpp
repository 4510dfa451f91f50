// The array natives: the edits as tables over int arrays (group 3), then what
// differs between element widths, primitive and object arrays, and the checks.
#include "NativeStack.h"
#include "vectorNative.h"

namespace {

using Ints = Slots;

// Each element of an ArrayOf holds SIZE values of TYPE, and SIZE is the number of stack words one
// element takes: with SIZE 2 an append pops two words after the array, and a read pushes two.
template <typename TYPE, int SIZE>
using ArrayOf = OVector<ObjectWrapper<TYPE, SIZE>>;

// An array in a new pointer cell, from its elements' words in order.
template <typename TYPE, int SIZE>
TInt32 makeArray(NativeStack& s, const Ints& words) {
    // The array is made together with a pointer cell. The cell word is what makeArray returns and
    // what the natives receive as the array argument, and the object itself is reached only
    // through that cell, as arrayIn does.
    VMHeap::ObjectInCell made = s.heap().createObjectInCell<ArrayOf<TYPE, SIZE>>(GC_CODE_NATIVE, s.heap());
    auto* array = s.heap().object<ArrayOf<TYPE, SIZE>>(made.object, GC_CODE_NATIVE);
    // Words are taken SIZE at a time, and a trailing partial group is dropped. With SIZE 2 and
    // words {1, 2, 3}, i = 0 makes the element {1, 2}; then 2 + 2 <= 3 fails, so 3 is never
    // stored.
    for (size_t i = 0; i + SIZE <= words.size(); i += SIZE) {
        ObjectWrapper<TYPE, SIZE> e;
        // The cast narrows each word to TYPE, so for signed char only the low byte is kept.
        for (int k = 0; k < SIZE; ++k) e.values[k] = static_cast<TYPE>(words[i + k]);
        array->append(e);
    }
    return made.cell;
}

template <typename TYPE = int, int SIZE = 1>
ArrayOf<TYPE, SIZE>& arrayIn(NativeStack& s, TInt32 cell) {
    // Reads the object reference stored in the cell, then resolves it on the heap. The capacity
    // test keeps the returned reference across later native calls and checks the changes through
    // it.
    return *s.heap().object<ArrayOf<TYPE, SIZE>>(loadVariable<TInt32>(cell), GC_CODE_NATIVE);
}

// The words of every element, bytes sign-extended.
template <typename TYPE = int, int SIZE = 1>
Ints contents(NativeStack& s, TInt32 cell) {
    Ints words;
    for (const auto& e : arrayIn<TYPE, SIZE>(s, cell).elements())
        for (int k = 0; k < SIZE; ++k) words.push_back(TInt32(e.values[k]));
    return words;
}

// A call of the int array family (groups 3 and 7).
TInt32 intArrays(NativeStack& s, TInt32 index, bool primitive) {
    // Every call that is expected to fail goes through here, handing the state straight to the
    // native, while successful calls go through s.callArray. primitive chooses between primitive
    // and object arrays, which give some indices, such as 6 and 7, different meanings.
    return vectorNative<int, 1>(&s.state(), index, primitive);
}

// An argument of an edit: a word, an array, the first array again, or a target cell.
struct Arg {
    // A Word is pushed as it is. An Array makes a fresh array cell from elements. Same pushes the
    // first array's cell again, so source and destination are one array. Target pushes a new
    // variable cell holding 0, in which the native stores a new array.
    enum Kind { Word, Array, Same, Target } kind;
    TInt32 word = 0;
    Ints elements = {};
};
// Only kind and word are set, so elements stays empty.
Arg w(TInt32 word) {
    return {Arg::Word, word};
}
Arg arr(const Ints& elements) {
    return {Arg::Array, 0, elements};
}
// Neither carries elements, so a case that starts with kTarget records an empty before list.
const Arg kSame{Arg::Same};
const Arg kTarget{Arg::Target};

// One native call by index, with its arguments listed from the bottom of the stack upward.
// expected is compared only when error is 0.
struct EditCase {
    TInt32 index;
    std::vector<Arg> args;
    Ints expected;     // the first array (or the target's new array) afterwards
    TInt32 error = 0;  // the code when the call fails; nothing then changes
};

// Builds the trace text for a case. For {13, {arr({1, 2}), w(1), kSame}} it gives "index 13 ([1 2
// ] 1 same )", which points to the failing row of a table.
std::string describe(const EditCase& c) {
    std::string text = "index " + std::to_string(c.index) + " (";
    for (const Arg& a : c.args) {
        if (a.kind == Arg::Word) text += std::to_string(a.word) + " ";
        if (a.kind == Arg::Same) text += "same ";
        if (a.kind == Arg::Target) text += "target ";
        if (a.kind == Arg::Array) {
            text += "[";
            for (TInt32 e : a.elements) text += std::to_string(e) + " ";
            text += "] ";
        }
    }
    return text + ")";
}

// Each case gets its own NativeStack, so no heap or stack state carries over between rows. The
// arguments are pushed in order, which makes the first one the deepest slot.
void expectEdits(const std::vector<EditCase>& cases) {
    for (const EditCase& c : cases) {
        SCOPED_TRACE(describe(c));
        NativeStack s;
        TInt32 first = 0;
        Ints before;
        for (const Arg& a : c.args) {
            TInt32 word = a.word;
            if (a.kind == Arg::Array) word = makeArray<int, 1>(s, a.elements);
            if (a.kind == Arg::Same) word = first;
            if (a.kind == Arg::Target) word = s.variable({0});
            // The first Array, Same or Target argument becomes the array checked afterwards. first
            // doubles as the not-yet-set flag while it is 0.
            if (a.kind != Arg::Word && !first) {
                first = word;
                before = a.elements;
            }
            s.push(word);
        }
        // On failure the first array must be unchanged. A target cell that still holds 0 has no
        // array to compare, so that check is skipped.
        if (c.error) {
            EXPECT_RUNTIME_ERROR(intArrays(s, c.index, true), c.error);
            if (loadVariable<TInt32>(first)) {
                EXPECT_EQ(contents(s, first), before);
            }
            continue;
        }
        s.callArray(vectorNative<int, 1>, c.index, true);
        // The native must pop every argument and push nothing, which leaves the stack top at -1.
        EXPECT_EQ(s.state().stackTop, -1);
        EXPECT_EQ(contents(s, first), c.expected);
    }
}

constexpr TInt32 kIndexError = ErrorHandling::IndexOutOfBounds;
constexpr TInt32 kRangeError = ErrorHandling::Range;
constexpr TInt32 kArgumentError = ErrorHandling::InvalidArgument;

TEST(VectorNative, NewArraysInTheTargetCell) {
    // Index 2 copies the source into the target, and 3 fills it with a value repeated count times.
    // 5 keeps every n-th element from position 0, so step 3 over {1, 2, 3, 4} keeps positions 0
    // and 3 and gives {1, 4}. 28 copies the range first, count, where a count of -1 runs to the
    // end. 29 wraps one value.
    expectEdits({
        {2, {kTarget, arr({1, 2, 3})}, {1, 2, 3}},
        {3, {kTarget, w(7), w(3)}, {7, 7, 7}},
        {3, {kTarget, w(7), w(0)}, {}},
        {3, {kTarget, w(7), w(-1)}, {}, kArgumentError},
        {5, {kTarget, arr({1, 2, 3, 4, 5}), w(2)}, {1, 3, 5}},
        {5, {kTarget, arr({1, 2, 3, 4}), w(3)}, {1, 4}},
        {5, {kTarget, arr({}), w(2)}, {}},
        {5, {kTarget, arr({1, 2}), w(0)}, {}, kArgumentError},
        {28, {kTarget, arr({1, 2, 3}), w(1), w(2)}, {2, 3}},
        {28, {kTarget, arr({1, 2, 3}), w(1), w(-1)}, {2, 3}},
        {28, {kTarget, arr({1, 2, 3}), w(1), w(0)}, {}, kRangeError},
        {28, {kTarget, arr({1, 2, 3}), w(2), w(2)}, {}, kRangeError},
        {28, {kTarget, arr({1, 2, 3}), w(-1), w(1)}, {}, kRangeError},
        {29, {kTarget, w(-4)}, {-4}},
    });
}

TEST(VectorNative, Insertions) {
    // Index 13 inserts an array at a position, which may equal the count but not exceed it. 14
    // takes source, first, count and position, so first 1 and count -1 of {1, 2, 3} inserted at 0
    // of {9} give {2, 3, 9}. 15 takes a value, then its position. 16 and 17 prepend an array or a
    // value, and 18 and 19 append them. 20 repeats the contents count times, and a count of 0
    // empties the array.
    expectEdits({
        {13, {arr({1, 2}), w(1), kSame}, {1, 1, 2, 2}},
        {13, {arr({1, 2}), w(2), arr({3})}, {1, 2, 3}},
        {13, {arr({1, 2}), w(3), arr({3})}, {}, kIndexError},
        {13, {arr({1, 2}), w(-1), arr({})}, {}, kIndexError},
        {14, {arr({9}), arr({1, 2, 3}), w(1), w(-1), w(0)}, {2, 3, 9}},
        {14, {arr({9}), arr({1, 2, 3}), w(0), w(2), w(1)}, {9, 1, 2}},
        {14, {arr({1, 2, 3}), kSame, w(1), w(2), w(3)}, {1, 2, 3, 2, 3}},
        // A range that is not inside the source inserts nothing; a negative first fails at once.
        {14, {arr({9}), arr({1, 2, 3}), w(2), w(5), w(0)}, {9}},
        {14, {arr({9}), arr({1, 2, 3}), w(1), w(0), w(0)}, {9}},
        {14, {arr({9}), arr({1, 2, 3}), w(-1), w(1), w(0)}, {}, kRangeError},
        {14, {arr({9}), arr({1, 2, 3}), w(0), w(1), w(2)}, {}, kIndexError},
        {15, {arr({1, 3}), w(2), w(1)}, {1, 2, 3}},
        {15, {arr({1, 3}), w(2), w(3)}, {}, kIndexError},
        {16, {arr({3}), arr({1, 2})}, {1, 2, 3}},
        {16, {arr({1, 2}), kSame}, {1, 2, 1, 2}},
        {17, {arr({2}), w(1)}, {1, 2}},
        {18, {arr({1}), arr({2, 3})}, {1, 2, 3}},
        {18, {arr({1, 2}), kSame}, {1, 2, 1, 2}},
        {19, {arr({}), w(5)}, {5}},
        {20, {arr({1, 2}), w(3)}, {1, 2, 1, 2, 1, 2}},
        {20, {arr({1, 2}), w(1)}, {1, 2}},
        {20, {arr({1, 2}), w(0)}, {}},
        {20, {arr({}), w(5)}, {}},
        {20, {arr({1, 2}), w(-1)}, {}, kArgumentError},
    });
}

TEST(VectorNative, Removals) {
    // Index 21 removes one element, and 22 removes the range first, count, with -1 running to the
    // end. 23 removes the first n elements, refusing n above the count or below 0. 24 removes the
    // last n and refuses n above the count. 25 empties the array.
    expectEdits({
        {21, {arr({1, 2, 3}), w(1)}, {1, 3}},
        {21, {arr({1, 2, 3}), w(3)}, {}, kIndexError},
        {21, {arr({1, 2, 3}), w(-1)}, {}, kIndexError},
        {22, {arr({1, 2, 3, 4}), w(1), w(2)}, {1, 4}},
        {22, {arr({1, 2, 3, 4}), w(1), w(-1)}, {1}},
        {22, {arr({1, 2, 3}), w(1), w(0)}, {}, kRangeError},
        {22, {arr({1, 2, 3}), w(2), w(5)}, {}, kRangeError},
        {22, {arr({1, 2, 3}), w(-1), w(1)}, {}, kRangeError},
        {23, {arr({1, 2, 3}), w(3)}, {}},
        {23, {arr({1, 2, 3}), w(2)}, {3}},
        {23, {arr({1, 2, 3}), w(0)}, {1, 2, 3}},
        {23, {arr({1, 2, 3}), w(4)}, {}, kArgumentError},
        {23, {arr({1, 2, 3}), w(-1)}, {}, kArgumentError},
        {23, {arr({}), w(0)}, {}},
        {24, {arr({1, 2, 3}), w(2)}, {1}},
        {24, {arr({1, 2, 3}), w(3)}, {}},
        {24, {arr({1, 2, 3}), w(4)}, {}, kArgumentError},
        {25, {arr({1, 2, 3})}, {}},
    });
}

TEST(VectorNative, Replacements) {
    // Index 26 replaces the range first, count with a whole source array, so range 1, 1 of {1, 2,
    // 3} with {8, 9} gives {1, 8, 9, 3}. Index 27 replaces the range with one value, and a count
    // of 0 leaves the array as it was rather than inserting.
    expectEdits({
        {26, {arr({1, 2, 3}), w(1), w(1), arr({8, 9})}, {1, 8, 9, 3}},
        {26, {arr({1, 2, 3}), w(0), w(-1), arr({8})}, {8}},
        {26, {arr({1, 2, 3}), w(0), w(2), kSame}, {1, 2, 3, 3}},
        // An empty source removes the range, and refuses a bad one.
        {26, {arr({1, 2, 3}), w(1), w(2), arr({})}, {1}},
        {26, {arr({1, 2, 3}), w(2), w(5), arr({})}, {}, kRangeError},
        // A bad range with a non-empty source changes nothing.
        {26, {arr({1, 2, 3}), w(2), w(5), arr({8})}, {1, 2, 3}},
        {26, {arr({1, 2, 3}), w(-2), w(1), arr({8})}, {}, kRangeError},
        {27, {arr({1, 2, 3}), w(0), w(2), w(7)}, {7, 3}},
        {27, {arr({1, 2, 3}), w(0), w(-1), w(7)}, {7}},
        {27, {arr({1, 2, 3}), w(1), w(0), w(7)}, {1, 2, 3}},
    });
}

// 81 and 83: insertion or replacement chosen by the ranges.
TEST(VectorNative, RangeCheckedReplacements) {
    // Index 81 takes array, first, count and source. A count of 0 inserts the source at first,
    // which may equal the count (3 appends) but not go past it; any other count replaces that
    // range. Index 83 adds a source range B, so in the step-3 row B = 1, 1 of {7, 8, 9} is {8},
    // which replaces A = 0, 2 of {1, 2, 3} and gives {8, 3}.
    expectEdits({
        {81, {arr({1, 2, 3}), w(1), w(1), arr({8, 9})}, {1, 8, 9, 3}},
        {81, {arr({1, 2, 3}), w(1), w(-1), arr({8})}, {1, 8}},
        {81, {arr({1, 2, 3}), w(1), w(0), arr({8, 9})}, {1, 8, 9, 2, 3}},
        {81, {arr({1, 2, 3}), w(3), w(0), kSame}, {1, 2, 3, 1, 2, 3}},
        {81, {arr({1, 2, 3}), w(4), w(0), arr({8})}, {}, kIndexError},
        {81, {arr({1, 2, 3}), w(2), w(2), arr({8})}, {}, kRangeError},
        // Step 1: A's count 0 inserts src's range B at A's first.
        {83, {arr({1, 2}), w(1), w(0), arr({7, 8, 9}), w(1), w(2)}, {1, 8, 9, 2}},
        {83, {arr({1, 2}), w(1), w(0), arr({7, 8, 9}), w(2), w(5)}, {1, 2}},
        {83, {arr({1, 2}), w(3), w(0), arr({7}), w(0), w(1)}, {}, kIndexError},
        // Step 2: B is all of src.
        {83, {arr({1, 2, 3}), w(0), w(2), arr({7, 8, 9}), w(0), w(3)}, {7, 8, 9, 3}},
        {83, {arr({1, 2, 3}), w(1), w(1), kSame, w(0), w(3)}, {1, 1, 2, 3, 3}},
        // Step 3: B inside src; outside it changes nothing.
        {83, {arr({1, 2, 3}), w(0), w(2), arr({7, 8, 9}), w(1), w(1)}, {8, 3}},
        {83, {arr({1, 2, 3}), w(0), w(1), kSame, w(1), w(2)}, {2, 3, 2, 3}},
        {83, {arr({1, 2, 3}), w(0), w(2), arr({7, 8, 9}), w(2), w(5)}, {1, 2, 3}},
        {83, {arr({1, 2, 3}), w(0), w(2), arr({7, 8, 9}), w(-1), w(2)}, {1, 2, 3}},
    });
}

TEST(VectorNative, RangeCheckMessages) {
    // Each message names the check that failed: a first below 0, a first past the count 3, a first
    // plus count above the count (2 + 5 = 7 > 3), and, with a count of 0, a differently worded
    // check of a negative first.
    struct Case {
        TInt32 first, count;
        const char* message;
    } cases[] = {
        {-3, -1, "RangeException: Invalid Range, first should not be less than 0, first = -3"},
        {4, -1, "RangeException: Invalid Range, first should not be more than 3, first = 4"},
        {2, 5, "RangeException: Invalid Range, range out of bounds: 7 > 3"},
        {-1, 0, "RangeException: Invalid Range, first should be non-negative (first=-1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        NativeStack s;
        // The four slots are array, first, count and source, the layout that index 81 takes.
        s.push({makeArray<int, 1>(s, {1, 2, 3}), c.first, c.count, makeArray<int, 1>(s, {9})});
        EXPECT_RUNTIME_ERROR_MESSAGE(intArrays(s, 81, true), kRangeError, c.message);
    }
}

// 82 and 84 deliver the new array in a new cell, in the first argument's slot.
TEST(VectorNative, NewArraysOneLevelDeeper) {
    {
        // Index 82 takes array, first and count, and leaves one word: a new pointer cell holding a
        // copy of the range, here {2, 3}. The source array is untouched.
        NativeStack s;
        const TInt32 src = makeArray<int, 1>(s, {1, 2, 3});
        s.push({src, 1, -1});
        s.callArray(vectorNative<int, 1>, 82, true);
        ASSERT_EQ(s.state().stackTop, 0);
        // The gcCode shows that the delivered word is a pointer cell, not the array object itself.
        EXPECT_EQ(HeapEntry::ofReference(s.topWord())->gcCode, GC_CODE_POINTER_CELL);
        EXPECT_EQ(contents(s, s.topWord()), (Ints{2, 3}));
        EXPECT_EQ(contents(s, src), (Ints{1, 2, 3}));
    }
    // Each of these ranges fails: a count of 0, a to-end range starting at the count, a range one
    // past the end, and a negative first.
    for (Slots range : {Slots{1, 0}, Slots{3, -1}, Slots{0, 4}, Slots{-1, 1}}) {
        NativeStack s;
        s.push(makeArray<int, 1>(s, {1, 2, 3})).push(range);
        EXPECT_RUNTIME_ERROR(intArrays(s, 82, true), kRangeError);
    }
    // Index 84 takes array, range A, source and range B, each range as first and count, and also
    // delivers its result in a new cell at slot 0. The failing rows use a count of 0 or -1 in A, a
    // range A past the end, and a range B that starts at the source's count.
    struct Case {
        Slots rangeA, rangeB;
        Ints expected;
        TInt32 error;
    } cases[] = {
        {{0, 2}, {2, 1}, {7, 8, 3}, 0},     {{1, 2}, {0, 3}, {8, 9, 1, 2, 3}, 0}, {{0, 0}, {0, 1}, {}, kRangeError},
        {{0, -1}, {0, 1}, {}, kRangeError}, {{2, 2}, {0, 1}, {}, kRangeError},    {{0, 1}, {3, 1}, {}, kRangeError},
    };
    for (const Case& c : cases) {
        NativeStack s;
        s.push(makeArray<int, 1>(s, {1, 2, 3})).push(c.rangeA);
        s.push(makeArray<int, 1>(s, {7, 8, 9})).push(c.rangeB);
        if (c.error) {
            EXPECT_RUNTIME_ERROR(intArrays(s, 84, true), c.error);
            continue;
        }
        s.callArray(vectorNative<int, 1>, 84, true);
        ASSERT_EQ(s.state().stackTop, 0);
        EXPECT_EQ(contents(s, s.topWord()), c.expected);
    }
}

// Index 9 gives the first element, 10 the last and 11 the count. 12 gives 1 for an empty array and
// 0 otherwise, and 4 hands back the array word. Asking for the first or last element of an empty
// array is an index error.
TEST(VectorNative, QueriesOfElementsAndCount) {
    NativeStack s;
    const TInt32 a = makeArray<int, 1>(s, {4, 5, 6});
    const TInt32 empty = makeArray<int, 1>(s, {});
    struct Case {
        TInt32 index;
        TInt32 array;
        Slots expected;
        TInt32 error;
    } cases[] = {
        {9, a, {4}, 0},
        {10, a, {6}, 0},
        {11, a, {3}, 0},
        {12, a, {0}, 0},
        {12, empty, {1}, 0},
        {11, empty, {0}, 0},
        {4, a, {a}, 0},
        {9, empty, {}, kIndexError},
        {10, empty, {}, kIndexError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // One stack serves every row, so its top is reset to -1 before each push, while the arrays
        // a and empty stay on the heap across rows.
        s.state().stackTop = -1;
        s.push(c.array);
        if (c.error) {
            EXPECT_RUNTIME_ERROR(intArrays(s, c.index, true), c.error);
            continue;
        }
        s.callArray(vectorNative<int, 1>, c.index, true);
        EXPECT_EQ(s.slots(), c.expected);
    }
}

TEST(VectorNative, TwoWordElementsTakeTwoSlots) {
    NativeStack s;
    const TInt32 a = makeArray<int, 2>(s, {});
    // With two-word elements, append (19) takes the element's two words after the array, and index
    // 9 pushes both words of the first element.
    s.push(a).push({3, 4});
    s.callArray(vectorNative<int, 2>, 19, true);
    s.push(a);
    s.callArray(vectorNative<int, 2>, 9, true);
    EXPECT_EQ(s.slots(), (Slots{3, 4}));

    // Index 8 leaves the array beneath the element's words.
    s.state().stackTop = -1;
    s.push(a).push({5, 6});
    s.callArray(vectorNative<int, 2>, 19, true);
    // The array is now {3, 4}, {5, 6}. Index 8 takes the array and a position and reads element 1.
    s.push({a, 1});
    s.callArray(vectorNative<int, 2>, 8, true);
    EXPECT_EQ(s.slots(), (Slots{a, 5, 6}));

    // Insert, replace by a value and fill take the element's words in place.
    s.state().stackTop = -1;
    // Insert (15) takes the element's words, then the position, so {1, 2} at 1 gives {3, 4}, {1,
    // 2}, {5, 6}. Replace by a value (27) takes array, first and count, then the words, so range
    // 0, 2 becomes {8, 9}, leaving {8, 9}, {5, 6}.
    s.push(a).push({1, 2}).push(1);
    s.callArray(vectorNative<int, 2>, 15, true);
    s.push({a, 0, 2}).push({8, 9});
    s.callArray(vectorNative<int, 2>, 27, true);
    EXPECT_EQ((contents<int, 2>(s, a)), (Ints{8, 9, 5, 6}));
    // Fill (3) with four-word elements takes the target, four words and a count of 2, and stores
    // two copies of {1, 2, 3, 4} in a new array.
    const TInt32 target = s.variable({0});
    s.push(target).push({1, 2, 3, 4}).push(2);
    s.callArray(vectorNative<int, 4>, 3, true);
    EXPECT_EQ((contents<int, 4>(s, target)), (Ints{1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(s.state().stackTop, -1);
}

TEST(VectorNative, ByteElementsAreSignExtended) {
    NativeStack s;
    const TInt32 a = makeArray<signed char, 1>(s, {});
    // Each word is cut to its low byte: 0xFF gives -1, 0x17F keeps 0x7F, which is 127, -2 stays
    // -2, and 0x80 gives -128.
    for (TInt32 v : {0xFF, 0x17F, -2, 0x80}) {
        s.push({a, v});
        s.callArray(vectorNative<signed char, 1>, 19, true);
    }
    EXPECT_EQ((contents<signed char, 1>(s, a)), (Ints{-1, 127, -2, -128}));
    s.push({a, 0});
    // Index 8 at position 0 pushes the byte sign-extended, as -1, above the array it leaves.
    s.callArray(vectorNative<signed char, 1>, 8, true);
    EXPECT_EQ(s.slots(), (Slots{a, -1}));
}

// Index 6 of a primitive array and 7 of an object array hand out the element's
// address, through which bytecode reads and writes it.
TEST(VectorNative, ElementAddressesAndObjectElements) {
    NativeStack s;
    const TInt32 ints = makeArray<int, 1>(s, {10, 20});
    s.push({ints, 1});
    // For a primitive array, index 6 yields a writable address of element 1, and storing 99
    // through it changes the array itself.
    s.callArray(vectorNative<int, 1>, 6, true);
    storeVariable<TInt32>(s.topWord(), 99);
    EXPECT_EQ(contents(s, ints), (Ints{10, 99}));
    EXPECT_TRUE(VmMemory::isWritable(VmWord(s.topWord())));

    const TInt32 bytes = makeArray<signed char, 1>(s, {1, 2, 3});
    s.state().stackTop = -1;
    s.push({bytes, 2});
    // The byte array's address is written as a signed char, and only that one element changes.
    s.callArray(vectorNative<signed char, 1>, 6, true);
    *VmMemory::writable<signed char>(VmWord(s.topWord())) = -5;
    EXPECT_EQ((contents<signed char, 1>(s, bytes)), (Ints{1, 2, -5}));

    const TInt32 element = s.newString("x");
    const TInt32 objects = makeArray<int, 1>(s, {element, 0});
    s.state().stackTop = -1;
    s.push({objects, 0});
    // With primitive false, index 6 pushes the element's reference itself, as index 8 does, rather
    // than an address.
    s.callArray(vectorNative<int, 1>, 6, false);
    EXPECT_EQ(s.slots(), (Slots{element}));
    s.state().stackTop = -1;
    s.push({objects, 0});
    s.callArray(vectorNative<int, 1>, 8, false);
    EXPECT_EQ(s.slots(), (Slots{element}));
    s.state().stackTop = -1;
    s.push({objects, 1});
    // Index 7 on an object array yields the element's address. Storing the string reference there
    // makes both elements the same object.
    s.callArray(vectorNative<int, 1>, 7, false);
    storeVariable<TInt32>(s.topWord(), element);
    EXPECT_EQ(contents(s, objects), (Ints{element, element}));

    // For each of 6, 7 and 8, positions -1 and 2 fall outside the two-element object array.
    for (TInt32 index : {6, 7, 8}) {
        for (TInt32 i : {-1, 2}) {
            SCOPED_TRACE(std::to_string(index) + " at " + std::to_string(i));
            s.state().stackTop = -1;
            s.push({objects, i});
            EXPECT_RUNTIME_ERROR(intArrays(s, index, false), kIndexError);
        }
    }
}

// Index 1, index 7 of primitive arrays and every unassigned index are unknown.
TEST(VectorNative, UnknownIndicesNameThemselves) {
    // The message carries the index as it was given, including 0 and negative ones. 7 is unknown
    // only for primitive arrays, because the object path above accepts it. 80 and 85 lie just
    // outside the 81 to 84 group.
    struct Case {
        TInt32 index;
        bool primitive;
        const char* message;
    } cases[] = {
        {30, true, "VMException: Vector: 30"},  {1, true, "VMException: Vector: 1"},
        {1, false, "VMException: Vector: 1"},   {7, true, "VMException: Vector: 7"},
        {80, false, "VMException: Vector: 80"}, {85, true, "VMException: Vector: 85"},
        {0, true, "VMException: Vector: 0"},    {-3, true, "VMException: Vector: -3"},
    };
    for (const Case& c : cases) {
        NativeStack s;
        s.push({makeArray<int, 1>(s, {1}), 0});
        EXPECT_RUNTIME_ERROR_MESSAGE(intArrays(s, c.index, c.primitive), ErrorHandling::VM, c.message);
    }
}

TEST(VectorNative, NullArraysAreRefused) {
    NativeStack s;
    const TInt32 emptyCell = s.variable({0});
    // A zero word and a cell that holds 0 are both refused, for append, repeat and remove-at.
    for (TInt32 reference : {0, emptyCell}) {
        for (TInt32 index : {19, 20, 21}) {
            SCOPED_TRACE(index);
            s.state().stackTop = -1;
            s.push({reference, 1});
            EXPECT_RUNTIME_ERROR_MESSAGE(intArrays(s, index, true), ErrorHandling::NullPointer,
                                         "NullPointerException: NULL pointer");
        }
    }
    // A null target is refused before anything is made.
    s.state().stackTop = -1;
    s.push({0, makeArray<int, 1>(s, {1})});
    // The source array is made before the count is taken, so an equal count afterwards shows that
    // the failing copy created no heap entry.
    const TInt32 live = s.heap().liveEntryCount();
    EXPECT_RUNTIME_ERROR(intArrays(s, 2, true), ErrorHandling::NullPointer);
    EXPECT_EQ(s.heap().liveEntryCount(), live);
}

// Range insertions grow the buffer to exactly the size needed; removals keep
// it while more than half of it stays used, and shrink it to fit otherwise.
TEST(VectorNative, CapacityFollowsTheGrowthAndShrinkRules) {
    NativeStack s;
    const TInt32 a = makeArray<int, 1>(s, {});
    const TInt32 src = makeArray<int, 1>(s, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    auto& array = arrayIn(s, a);
    s.push({a, src});
    // Appending a ten-element source to an empty array sizes the buffer to exactly 10.
    s.callArray(vectorNative<int, 1>, 18, true);
    EXPECT_EQ(array.capacity(), 10);
    s.push({a, 0, 4});
    s.callArray(vectorNative<int, 1>, 22, true);  // 6 of 10 left: kept in place
    EXPECT_EQ(array.capacity(), 10);
    s.push({a, 0, 1});
    s.callArray(vectorNative<int, 1>, 22, true);  // 5 of 10: moved to a buffer of 5
    EXPECT_EQ(array.capacity(), 5);
    EXPECT_EQ(contents(s, a), (Ints{6, 7, 8, 9, 10}));
    s.push({a, 5});
    // Removing the last 5 of 5 leaves no buffer at all: capacity 0 and no element block.
    s.callArray(vectorNative<int, 1>, 24, true);
    EXPECT_EQ(array.capacity(), 0);
    EXPECT_EQ(array.elementBlock(), 0);

    // Appending one value at a time grows by a quarter, so it stays linear:
    // the elements move a few dozen times, not once per value.
    TInt32 moves = 0;
    // A move is counted whenever the element block changes after one append. For 1000 values,
    // fewer than 40 moves and a capacity under 1300 bound both the copying and the slack.
    for (TInt32 i = 0; i < 1000; ++i) {
        const TInt32 block = array.elementBlock();
        s.push({a, i});
        s.callArray(vectorNative<int, 1>, 19, true);
        if (array.elementBlock() != block) ++moves;
    }
    EXPECT_EQ(array.count(), 1000);
    EXPECT_LT(moves, 40);
    EXPECT_LT(array.capacity(), 1300);
    s.push(a);
    // Clearing (25) releases the buffer as well as resetting the count.
    s.callArray(vectorNative<int, 1>, 25, true);
    EXPECT_EQ(array.capacity(), 0);
    EXPECT_EQ(array.count(), 0);
}

// The cell that index 82 delivers for an array of references keeps the
// referenced objects alive while it is the only way to the array.
TEST(VectorNative, ObjectArrayDeliveredInACellKeepsItsElements) {
    NativeStack s;
    const TInt32 first = s.newString("a");
    const TInt32 second = s.newString("b");
    s.push(makeArray<int, 1>(s, {first, second})).push({0, -1});
    // Index 82 with primitive false and range 0, -1 copies the whole array of string references
    // into a new cell.
    s.callArray(vectorNative<int, 1>, 82, false);
    const TInt32 cell = s.topWord();
    // The cell is made a root for the collection and removed afterwards. Both strings must
    // survive, and element 1 must still read as b.
    s.heap().addRoot(cell);
    s.heap().collect();
    EXPECT_TRUE(s.vm.isLive(first));
    EXPECT_TRUE(s.vm.isLive(second));
    EXPECT_EQ(s.text(contents(s, cell)[1]), "b");
    s.heap().removeRoot(cell);
}

}  // namespace
