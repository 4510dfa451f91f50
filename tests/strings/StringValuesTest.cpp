// String natives as to the values they hand out: constructors filling their
// targets, blocks shared until an edit, the code-unit address of index 12,
// new string values and arrays in the heap, and the refusals of bad
// arguments and unknown indices.
#include "DateTime.h"
#include "StringCaseTable.h"

namespace {

struct ConstructorCase {
    TInt32 index;
    std::vector<Arg> args;  // after the target
    std::string text;       // what the target receives
    bool shares;            // whether it shares the first argument's block
};

TEST_F(StringNativeTest, ConstructorsFillTheirTarget) {
    const std::vector<ConstructorCase> cases = {
        {1, {}, "", false},
        {2, {S("abc")}, "abc", true},
        {4, {S("abc")}, "abc", true},
        {5, {C('x'), I(3)}, "xxx", false},
        {5, {C('x'), I(0)}, "", false},
        {7, {S("hello"), I(1), I(3)}, "ell", false},
        {7, {S("hello"), I(0), I(-1)}, "hello", true},
        {7, {S("hello"), I(0), I(5)}, "hello", true},
        {7, {S("hello"), I(7), I(-1)}, "", false},
        {8, {S("abcdef"), I(2)}, "ace", false},
        {8, {S("abcdefg"), I(3)}, "adg", false},
        {8, {S("abc"), I(1)}, "abc", true},
        {8, {S(""), I(2)}, "", false},
        {9, {S("abcdef"), I(1), I(4), I(2)}, "bd", false},
        {9, {S("abcdef"), I(1), I(-1), I(2)}, "bdf", false},
    };
    for (const ConstructorCase& c : cases) {
        SCOPED_TRACE(describe(StringCase{c.index, c.args, gives(0)}));
        clear();
        const TInt32 target = newCell();
        push(target);
        for (const Arg& arg : c.args) push(arg.isString ? newString(arg.text) : arg.value);
        ASSERT_EQ(call(c.index), -1);
        EXPECT_EQ(heap().liveEntry(cellWord(target))->gcCode, GC_CODE_STRING);
        EXPECT_EQ(text(target), c.text);
        if (!c.args.empty() && c.args[0].isString) {
            EXPECT_EQ(stringIn(target).sharesBlockWith(stringIn(slot(1))), c.shares);
        }
    }
}

TEST_F(StringNativeTest, ConstructorsRefuseBadArguments) {
    const TInt32 cell = newCell();
    const std::vector<StringCase> cases = {
        {5, {I(cell), C('x'), I(-1)}, fails(ErrorHandling::InvalidArgument)},
        {8, {I(cell), S("abc"), I(0)}, fails(ErrorHandling::InvalidArgument)},
        {8, {I(cell), S(""), I(0)}, fails(ErrorHandling::InvalidArgument)},
        {9, {I(cell), S("abc"), I(2), I(0), I(1)}, fails(ErrorHandling::Range)},
        {7, {I(cell), S("abc"), I(-1), I(1)}, fails(ErrorHandling::Range)},
        {1, {I(0)}, fails(ErrorHandling::NullPointer)},
        {2, {I(0), S("abc")}, fails(ErrorHandling::NullPointer)},
    };
    check(cases);
    EXPECT_EQ(cellWord(cell), 0) << "a refused constructor leaves its target alone";
}

// A string obtained whole shares its block until either side is edited.
TEST_F(StringNativeTest, WholeCopiesShareTheirBlockUntilEdited) {
    const TInt32 source = newString("shared");
    const TInt32 copy = copyOf(source);
    ASSERT_TRUE(stringIn(copy).sharesBlockWith(stringIn(source)));

    push(copy);
    push(newString("!"));
    call(62);  // append to the copy
    EXPECT_EQ(text(copy), "shared!");
    EXPECT_EQ(text(source), "shared");
    EXPECT_FALSE(stringIn(copy).sharesBlockWith(stringIn(source)));

    // A string appended to itself, and to a string sharing its block.
    push(copy);
    push(copy);
    call(62);
    EXPECT_EQ(text(copy), "shared!shared!");
    const TInt32 twin = copyOf(source);
    push(twin);
    push(source);
    call(62);
    EXPECT_EQ(text(twin), "sharedshared");
    EXPECT_EQ(text(source), "shared");

    // The other side: results of -106, 48 and 49 that are the whole source share it too.
    for (const std::vector<TInt32>& form : std::vector<std::vector<TInt32>>{{-106, 0, -1}, {48}, {49, 1}}) {
        SCOPED_TRACE(form[0]);
        push(source);
        if (form[0] == 48) push(newString(""));
        for (size_t i = 1; i < form.size(); ++i) push(form[i]);
        ASSERT_EQ(call(form[0]), 0);
        const TInt32 whole = slot(0);
        clear();
        EXPECT_TRUE(stringIn(whole).sharesBlockWith(stringIn(source)));
        push(source);
        call(-128);  // upper-case the source in place
        EXPECT_EQ(text(source), "SHARED");
        EXPECT_EQ(text(whole), "shared");
        push(source);
        call(127);
    }
}

TEST_F(StringNativeTest, UnitAddressIsWritableAndPrivate) {
    const TInt32 source = newString("abc");
    const TInt32 copy = copyOf(source);
    push(source);
    push(1);
    ASSERT_EQ(call(12), 0);
    const VmWord address = VmWord(slot(0));
    ASSERT_TRUE(VmMemory::isWritable(address, 2));
    *VmMemory::writable<TUint16>(address) = 'X';
    EXPECT_EQ(text(source), "aXc");
    EXPECT_EQ(text(copy), "abc") << "the block was made private before its address was handed out";
}

TEST_F(StringNativeTest, ItselfAndTheDeeperCopy) {
    const TInt32 s = newString("hello");
    push(s);
    ASSERT_EQ(call(-105), 0);
    EXPECT_EQ(slot(0), s);

    clear();
    push(s);
    push(1);
    push(-1);
    ASSERT_EQ(call(-103), 0);
    const TInt32 outer = slot(0);
    EXPECT_EQ(heap().liveEntry(outer)->gcCode, GC_CODE_POINTER_CELL);
    EXPECT_EQ(heap().liveEntry(cellWord(outer))->gcCode, GC_CODE_POINTER_CELL);
    EXPECT_EQ(text(cellWord(outer)), "ello");
}

// The pieces of a split are reached through their array alone: they live
// while the array is marked as an array variable of references (as a frame
// map marks one) and go with it.
TEST_F(StringNativeTest, SplitPiecesLiveAsLongAsTheirArray) {
    push(newString("a,b,c"));
    push(newString(","));
    ASSERT_EQ(call(50), 0);
    const TInt32 array = slot(0);
    clear();
    const OIntVector& vector = *heap().object<OIntVector>(array, GC_CODE_NATIVE);
    std::vector<TInt32> pieces;
    for (const auto& element : vector.elements()) pieces.push_back(element.values[0]);
    ASSERT_EQ(pieces.size(), 3u);

    heap().markArrayVariable(array, true);
    heap().collect();
    EXPECT_EQ(stringsInArray(array), (std::vector<std::string>{"a", "b", "c"}));
    heap().collect();
    for (TInt32 piece : pieces) EXPECT_FALSE(vm.isLive(piece));
    EXPECT_FALSE(vm.isLive(array));
}

TEST_F(StringNativeTest, IndicesWithoutOperationAreVMErrors) {
    push(newString("abc"));
    EXPECT_RUNTIME_ERROR_MESSAGE(call(54), ErrorHandling::VM, "VMException: String: 54");
    for (TInt32 index : {3, 6, 13, 55, 56, 0, -1, -95, 128, -129}) {
        SCOPED_TRACE(index);
        EXPECT_RUNTIME_ERROR_MESSAGE(call(index), ErrorHandling::VM, "VMException: String: " + std::to_string(index));
    }
    EXPECT_EQ(top(), 0);
}

TEST_F(StringNativeTest, BadStringArgumentsAreRefused) {
    const TInt32 date = heap().createObject<Vantel::DateTime>(Vantel::DateTime::kHeapType);
    const std::vector<StringCase> cases = {
        {10, {I(0)}, fails(ErrorHandling::NullPointer)},          // a null reference
        {10, {I(newCell())}, fails(ErrorHandling::NullPointer)},  // a cell holding null
        {48, {S("a"), I(newCell())}, fails(ErrorHandling::NullPointer)},
        {10, {I(newCell(date))}, fails(ErrorHandling::Runtime)},   // not a string
        {10, {I(newCell(12345))}, fails(ErrorHandling::Runtime)},  // not a heap entry
        {10, {I(-8)}, fails(ErrorHandling::Runtime)},              // outside VM memory
    };
    check(cases);
    clear();
    push(0);
    EXPECT_RUNTIME_ERROR_MESSAGE(call(10), ErrorHandling::NullPointer, "NullPointerException: NULL pointer");
}

TEST_F(StringNativeTest, TooFewSlotsOnTheStack) {
    push(newString("abc"));
    EXPECT_RUNTIME_ERROR_MESSAGE(call(48), ErrorHandling::Runtime, "RuntimeException: operand stack underflow");
    EXPECT_EQ(top(), 0);
}

}  // namespace
