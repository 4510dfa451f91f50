// The String natives called directly on a machine's stack, as tables over the
// index.
#include "StringCaseTable.h"

namespace {

// Each row names a native index, the arguments pushed in order, and the expected result.
// I(0x10041) expects 'a' just as C('A') does: only the low 16 bits are read, and 0x10041 masked to
// 0x0041 is 'A'. 0xE9 mapping to 0xC9 shows that case mapping reaches past ASCII. Formatting -1 in
// radix 16 gives "ffffffff", the 32-bit pattern read as unsigned. Radixes 1 and 37 give empty
// text, while the parse refuses radix 37 as an invalid argument.
TEST_F(StringNativeTest, CharacterAndNumberConversions) {
    check({
        {-127, {C('A')}, gives('a')},
        {-127, {I(0x10041)}, gives('a')},  // only the low half is the character
        {-126, {C('q')}, gives('Q')},
        {-126, {I(0xE9)}, gives(0xC9)},
        {-125, {C('x')}, gives(1)},
        {-125, {C('4')}, gives(0)},
        {-124, {C('4')}, gives(1)},
        {-123, {C('\t')}, gives(1)},
        {-123, {C('_')}, gives(0)},
        {-122, {I(-42)}, yields("-42")},
        {-121, {I(255), I(16)}, yields("ff")},
        {-121, {I(-1), I(16)}, yields("ffffffff")},
        {-121, {I(35), I(36)}, yields("z")},
        {-121, {I(255), I(1)}, yields("")},
        {-121, {I(255), I(37)}, yields("")},
        {-120, {S("  42abc")}, gives(42)},
        {-120, {S("-17")}, gives(-17)},
        {-120, {S("abc")}, fails(ErrorHandling::DataFormat)},
        {-120, {S("")}, fails(ErrorHandling::DataFormat)},
        {-119, {S(" 7f"), I(16)}, gives(127)},
        {-119, {S("-12x"), I(10)}, gives(-12)},
        {-119, {S("-12"), I(16)}, fails(ErrorHandling::DataFormat)},  // the radix parse takes no sign
        {-119, {S("12"), I(37)}, fails(ErrorHandling::InvalidArgument)},
        {-128, {S("abc1")}, leaves("ABC1")},
        {127, {S("ÀbC")}, leaves("àbc")},
    });
}

// Ordering compares code units exactly: 'A' is 0x41 and 'a' is 0x61, so "ABC" sorts before "abc".
// The equality rows under -110 treat "abc" and "ABC" as equal and only differ on length. The flag
// after -109's strings picks the mode: 0 ignores case and gives 1 here, while 1 compares exactly
// and gives 0.
TEST_F(StringNativeTest, OperatorsCompareExactlyAndEqualityIgnoresCase) {
    check({
        {-116, {S("abc"), S("ABC")}, gives(0)},
        {-116, {S("abc"), S("abc")}, gives(1)},
        {-115, {S("abc"), S("ABC")}, gives(1)},
        {-114, {S("ABC"), S("abc")}, gives(1)},  // 'A' sorts before 'a'
        {-114, {S("ab"), S("abc")}, gives(1)},   // a prefix sorts first
        {-113, {S("abc"), S("abc")}, gives(1)},
        {-112, {S("b"), S("abc")}, gives(1)},
        {-111, {S("ab"), S("abc")}, gives(0)},
        {-110, {S("abc"), S("ABC")}, gives(1)},
        {-110, {S("abc"), S("ABCD")}, gives(0)},
        {-109, {S("abc"), S("ABC"), I(0)}, gives(1)},
        {-109, {S("abc"), S("ABC"), I(1)}, gives(0)},
    });
}

// A flag of 0 ignores case and 1 compares exactly, and the result is only ever -1, 0 or 1. For
// example, "abc" against "abd" exactly gives -1 rather than the difference 'c' minus 'd'. The
// length comes from the stored count and not from a terminator, so the two units "a\0" sort after
// "a". In the ranged rows, (1, -1) on "xAbc" is "Abc": it equals "abc" when case is ignored and
// gives -1 exactly. (2, 5) runs past the three units and is refused.
TEST_F(StringNativeTest, CompareGivesOnlyTheSign) {
    check({
        {-118, {S("abc"), S("ABC"), I(0)}, gives(0)},
        {-118, {S("abc"), S("ABC"), I(1)}, gives(1)},
        {-118, {S("abc"), S("abd"), I(1)}, gives(-1)},
        {-118, {S("abc"), S("ab"), I(1)}, gives(1)},
        {-118, {S(""), S(""), I(1)}, gives(0)},
        {-118, {S(std::string("a\0", 2)), S("a"), I(1)}, gives(1)},  // a 0 unit still makes it longer
        {-114, {S("a"), S(std::string("a\0", 2))}, gives(1)},
        // A range of a against b: the range's length stands for a's.
        {-117, {S("xAbc"), S("abc"), I(1), I(-1), I(0)}, gives(0)},
        {-117, {S("xAbc"), S("abc"), I(1), I(-1), I(1)}, gives(-1)},
        {-117, {S("abcd"), S("abc"), I(0), I(3), I(1)}, gives(0)},
        {-117, {S("abc"), S(""), I(0), I(2), I(1)}, gives(1)},
        {-117, {S("abc"), S("abc"), I(0), I(-1), I(1)}, gives(0)},
        {-117, {S("abc"), S("abc"), I(2), I(5), I(1)}, fails(ErrorHandling::Range)},
    });
}

// The range (start, count) applies to the first string, and the whole second string is compared
// with it, ignoring case. On "xAbcx", (1, 3) is "Abc", which matches "abc", while (1, 2) is "Ab",
// which is too short. A negative start, or start plus count past the end, is refused as a Range
// error. With -107's trailing flag set to 1, only the exactly matching "Abc" counts.
TEST_F(StringNativeTest, RegionEquality) {
    check({
        {-108, {S("xAbcx"), S("abc"), I(1), I(3)}, gives(1)},
        {-108, {S("xAbcx"), S("abc"), I(1), I(2)}, gives(0)},  // lengths differ
        {-108, {S("Abc"), S("abc"), I(0), I(-1)}, gives(1)},   // (0, -1): plain equality
        {-108, {S("abc"), S(""), I(0), I(-1)}, gives(0)},
        {-108, {S("abc"), S(""), I(1), I(1)}, fails(ErrorHandling::InvalidArgument)},
        {-108, {S("abc"), S("bc"), I(1), I(5)}, fails(ErrorHandling::Range)},
        {-108, {S("abc"), S("bc"), I(-1), I(2)}, fails(ErrorHandling::Range)},
        {-107, {S("xAbcx"), S("abc"), I(1), I(3), I(1)}, gives(0)},
        {-107, {S("xAbcx"), S("Abc"), I(1), I(3), I(1)}, gives(1)},
    });
}

// Ranges (start, count) as every ranged native reads them, shown on find
// (17: s, t, R) and on the copy of a range (-106: s, R).
TEST_F(StringNativeTest, RangesTurnIntoFirstAndLast) {
    // Count -1 means up to the end, and count 0 is accepted only at start 0: (2, 0) fails, while
    // (0, 0) finds nothing or copies nothing. Start plus count may not exceed the length, so (0,
    // 6) on five units fails, and (4, 0x7FFFFFFF) fails too instead of wrapping in 32 bits. Found
    // positions index the whole string, not the range: 'l' in (1, -1) of "hello" gives 2. "lo" is
    // not found in (0, 4) because its unit at index 4 lies outside the range.
    check({
        {17, {S("hello"), S("l"), I(1), I(-1)}, gives(2)},
        {17, {S("hello"), S("h"), I(1), I(-1)}, gives(-1)},
        {17, {S("hello"), S("l"), I(-1), I(3)}, fails(ErrorHandling::Range)},
        {17, {S("hello"), S("l"), I(2), I(0)}, fails(ErrorHandling::Range)},
        {17, {S("hello"), S("l"), I(0), I(0)}, gives(-1)},
        {17, {S("hello"), S("lo"), I(0), I(4)}, gives(-1)},  // the needle must lie wholly inside
        {17, {S("hello"), S("l"), I(0), I(6)}, fails(ErrorHandling::Range)},
        {17, {S("hello"), S("l"), I(4), I(0x7FFFFFFF)}, fails(ErrorHandling::Range)},
        {-106, {S("hello"), I(1), I(3)}, yields("ell")},
        {-106, {S("hello"), I(3), I(-1)}, yields("lo")},
        {-106, {S("hello"), I(5), I(-1)}, yields("")},  // count < 0 past the end: empty, no check
        {-106, {S("hello"), I(9), I(-1)}, yields("")},
        {-106, {S("hello"), I(0), I(0)}, yields("")},
        {-106, {S("hello"), I(2), I(0)}, fails(ErrorHandling::Range)},
        {-106, {S("hello"), I(-1), I(-1)}, fails(ErrorHandling::Range)},
        {-106, {S("hello"), I(3), I(3)}, fails(ErrorHandling::Range)},
    });
}

// A trailing flag of 1 compares exactly and 0 ignores case, so "LL" in "Hello" is missed under 18
// with flag 1 and found at 2 with flag 0. Native 16 gives a pair, and both no match and an empty
// needle give {0, 0}. The last-occurrence search under 24 finds "ABC" at 3 in "abcabc", and it
// gives -1 for an empty needle. The rows from -101 to -98 take the range before the needle instead
// of after it.
TEST_F(StringNativeTest, FindFamilies) {
    check({
        {16, {S("Hello"), S("LL")}, gives({2, 2})},
        {16, {S("Hello"), S("xy")}, gives({0, 0})},
        {16, {S("Hello"), S("")}, gives({0, 0})},
        {18, {S("Hello"), S("LL"), I(1)}, gives(-1)},
        {18, {S("Hello"), S("LL"), I(0)}, gives(2)},
        {19, {S("abcABC"), S("ABC"), I(1), I(-1), I(1)}, gives(3)},
        {20, {S("Hello"), C('L')}, gives(2)},
        {21, {S("Hello"), C('l'), I(3), I(2)}, gives(3)},
        {22, {S("Hello"), C('L'), I(1)}, gives(-1)},
        {23, {S("HelLo"), C('L'), I(0), I(-1), I(1)}, gives(3)},
        {24, {S("abcabc"), S("ABC")}, gives(3)},
        {24, {S("abcabc"), S("")}, gives(-1)},
        {25, {S("abcabc"), S("abc"), I(0), I(5)}, gives(0)},  // the last one ends outside the range
        {26, {S("abcABC"), S("abc"), I(1)}, gives(0)},
        {27, {S("abcABC"), S("ABC"), I(0), I(-1), I(0)}, gives(3)},
        {28, {S("abcabc"), C('B')}, gives(4)},
        {29, {S("abcabc"), C('b'), I(0), I(3)}, gives(1)},
        {30, {S("abcabc"), C('B'), I(1)}, gives(-1)},
        {31, {S("aBcabc"), C('B'), I(0), I(-1), I(1)}, gives(1)},
        {-101, {S("abcabc"), I(1), I(-1), S("ABC")}, gives(3)},
        {-100, {S("abcabc"), I(1), I(-1), S("ABC"), I(1)}, gives(-1)},
        {-99, {S("abcabc"), I(0), I(5), S("ABC")}, gives(0)},
        {-98, {S("abcABC"), I(0), I(-1), S("abc"), I(1)}, gives(0)},
    });
}

// Counting resumes after each match, so "aa" occurs twice in "aaaa", not three times, and an empty
// needle counts 0. The most frequent character ignores case unless the flag is 1, and it is
// returned in lower case. A tie goes to the character met first in the range: in "xAbBa" both a
// and b occur twice, but 'A' at index 1 comes before 'b' at 2, so the answer is 'a'. An empty
// string or an empty range has no answer and is refused as DataFormat.
TEST_F(StringNativeTest, CountAndMostFrequentCharacter) {
    check({
        {36, {S("aXaxa"), S("x")}, gives(2)},
        {36, {S("aaaa"), S("aa")}, gives(2)},  // non-overlapping
        {36, {S("abc"), S("")}, gives(0)},
        {37, {S("xxxx"), S("x"), I(1), I(2)}, gives(2)},
        {38, {S("aXaxa"), S("x"), I(1)}, gives(1)},
        {40, {S("aXaxa"), C('A')}, gives(3)},
        {42, {S("aXaxa"), C('A'), I(1)}, gives(0)},
        {43, {S("aXaxa"), C('a'), I(1), I(3), I(1)}, gives(1)},
        {32, {S("abBA")}, gives('a')},
        {32, {S("xAbBa")}, gives('a')},  // two a's, two b's: the first in the range wins
        {32, {S("QQq")}, gives('q')},    // lower-cased when case is ignored
        {34, {S("aBBa"), I(1)}, gives('a')},
        {34, {S("abBA"), I(1)}, gives('a')},
        {34, {S("aBbB"), I(1)}, gives('B')},
        {33, {S("xxab"), I(2), I(2)}, gives('a')},
        {35, {S("aaBBb"), I(1), I(-1), I(1)}, gives('B')},
        {32, {S("")}, fails(ErrorHandling::DataFormat)},
        {33, {S("abc"), I(0), I(0)}, fails(ErrorHandling::DataFormat)},
        {33, {S("abc"), I(1), I(5)}, fails(ErrorHandling::Range)},
    });
}

// An empty prefix or suffix gives 0, not 1. A needle longer than the text also gives 0. Natives 44
// and 46 ignore case ("hE" is a prefix of "Hello"), while 45 and 47 with flag 1 compare exactly.
// Concatenation and repetition build new strings: a repeat count of 0 gives the empty string and a
// negative count is refused.
TEST_F(StringNativeTest, PrefixSuffixAndNewStrings) {
    check({
        {44, {S("Hello"), S("")}, gives(0)},
        {44, {S("Hello"), S("hE")}, gives(1)},
        {44, {S(""), S("a")}, gives(0)},
        {44, {S("He"), S("Hello")}, gives(0)},
        {45, {S("Hello"), S("hE"), I(1)}, gives(0)},
        {45, {S("Hello"), S("He"), I(1)}, gives(1)},
        {46, {S("Hello"), S("LO")}, gives(1)},
        {46, {S("Hello"), S("")}, gives(0)},
        {47, {S("Hello"), S("LO"), I(1)}, gives(0)},
        {48, {S("ab"), S("cd")}, yields("abcd")},
        {48, {S(""), S("")}, yields("")},
        {49, {S("ab"), I(3)}, yields("ababab")},
        {49, {S("ab"), I(0)}, yields("")},
        {49, {S("ab"), I(-1)}, fails(ErrorHandling::InvalidArgument)},
    });
}

// An insert position may run from 0 to the length. Position 3 on "ac" fails even with an empty
// text, so the position is checked whether or not anything is inserted. The removal rows under 93
// accept indices 0 to length-1. The rows under 119 to 122 drop units from the front or back,
// refuse an empty string, and accept counts from 0 to the length. Trimming on both sides (126)
// also turns the inner run " \t\t " into a single space: "  a \t\t b  " becomes "a b".
TEST_F(StringNativeTest, EditingInPlace) {
    check({
        {57, {S("ac"), I(1), S("b")}, leaves("abc")},
        {57, {S("ac"), I(2), S("")}, leaves("ac")},
        {57, {S("ac"), I(3), S("b")}, fails(ErrorHandling::IndexOutOfBounds)},
        {57, {S("ac"), I(3), S("")}, fails(ErrorHandling::IndexOutOfBounds)},
        {57, {S(""), I(0), S("ab")}, leaves("ab")},
        {58, {S("ac"), I(1), C('b')}, leaves("abc")},
        {58, {S("ac"), I(-1), C('b')}, fails(ErrorHandling::IndexOutOfBounds)},
        {59, {S("ad"), S("xbcx"), I(1), I(2), I(1)}, leaves("abcd")},
        {59, {S("ad"), S("xbcx"), I(3), I(2), I(1)}, fails(ErrorHandling::Range)},
        {60, {S("bc"), S("a")}, leaves("abc")},
        {61, {S("bc"), C('a')}, leaves("abc")},
        {62, {S("ab"), S("cd")}, leaves("abcd")},
        {63, {S("ab"), C('c')}, leaves("abc")},
        {64, {S(""), S("cd")}, leaves("cd")},
        {65, {S(""), C('c')}, leaves("c")},
        {66, {S("ab"), I(3)}, leaves("ababab")},
        {66, {S("ab"), I(0)}, leaves("")},
        {66, {S("ab"), I(-2)}, fails(ErrorHandling::InvalidArgument)},
        {67, {S("abcd"), I(1), I(2), S("X")}, leaves("aXd")},
        {67, {S("abcd"), I(1), I(-1), S("")}, leaves("a")},
        {67, {S("abcd"), I(0), I(0), S("X")}, leaves("abcd")},
        {68, {S("abcd"), I(1), I(2), C('-')}, leaves("a-d")},
        {93, {S("abc"), I(1)}, leaves("ac")},
        {93, {S("abc"), I(3)}, fails(ErrorHandling::IndexOutOfBounds)},
        {93, {S("abc"), I(-1)}, fails(ErrorHandling::IndexOutOfBounds)},
        {94, {S("abcd"), I(1), I(2)}, leaves("ad")},
        {94, {S("abcd"), I(0), I(0)}, fails(ErrorHandling::Range)},
        {94, {S("abcd"), I(2), I(3)}, fails(ErrorHandling::Range)},
        {119, {S("abc")}, leaves("bc")},
        {119, {S("")}, fails(ErrorHandling::InvalidArgument)},
        {120, {S("abc"), I(2)}, leaves("c")},
        {120, {S("abc"), I(3)}, leaves("")},
        {120, {S("abc"), I(0)}, leaves("abc")},
        {120, {S("abc"), I(4)}, fails(ErrorHandling::InvalidArgument)},
        {120, {S("abc"), I(-1)}, fails(ErrorHandling::InvalidArgument)},
        {121, {S("abc")}, leaves("ab")},
        {121, {S("")}, fails(ErrorHandling::InvalidArgument)},
        {122, {S("abc"), I(2)}, leaves("a")},
        {122, {S("abc"), I(4)}, fails(ErrorHandling::InvalidArgument)},
        {123, {S("abc")}, leaves("")},
        {124, {S(" \t ab c ")}, leaves("ab c ")},
        {125, {S(" ab c \n")}, leaves(" ab c")},
        {126, {S("  a \t\t b  ")}, leaves("a b")},
        {126, {S("   ")}, leaves("")},
    });
}

// The first, every and last replacements (69, 85, 77) ignore case, so "x" matches "X". Under 70,
// the flag 1 replaces only the lowercase 'x' at index 3. Replacing every match resumes after the
// inserted text, which is never searched again. For example, "aa" in "aaa" matches at 0, the
// search resumes at 2, and the remaining "a" is kept, giving "bbbba". With an empty needle even
// the range (5, 5) on three units does not fail.
TEST_F(StringNativeTest, ReplaceFirstLastAndEvery) {
    check({
        {69, {S("aXbX"), S("x"), S("-")}, leaves("a-bX")},
        {85, {S("aXbX"), S("x"), S("-")}, leaves("a-b-")},
        {77, {S("aXbX"), S("x"), S("-")}, leaves("aXb-")},
        {70, {S("aXbx"), S("x"), S("-"), I(1)}, leaves("aXb-")},
        {71, {S("aXbX"), S("x"), C('+')}, leaves("a+bX")},
        {72, {S("aXbx"), S("X"), C('+'), I(1)}, leaves("a+bx")},
        // The flag follows the replacement; the range follows the searched text.
        {73, {S("xaxax"), S("x"), I(1), I(-1), S("--")}, leaves("xa--ax")},
        {74, {S("xaXax"), S("x"), I(1), I(-1), S("-"), I(1)}, leaves("xaXa-")},
        {75, {S("xaxax"), S("X"), I(1), I(3), C('-')}, leaves("xa-ax")},
        {76, {S("xaxaX"), S("X"), I(1), I(-1), C('-'), I(1)}, leaves("xaxa-")},
        {81, {S("xaxax"), S("x"), I(0), I(4), S("-")}, leaves("xa-ax")},
        {88, {S("aXbx"), S("x"), C('.'), I(0)}, leaves("a.b.")},
        {89, {S("xaxax"), S("x"), I(1), I(3), S("")}, leaves("xaax")},
        {91, {S("xxxx"), S("xx"), I(1), I(-1), C('y')}, leaves("xyx")},
        // An empty replacement removes; an empty needle changes nothing.
        {69, {S("aXbX"), S("x"), S("")}, leaves("abX")},
        {85, {S("xaxbx"), S("X"), S("")}, leaves("ab")},
        {85, {S("xxx"), S("x"), S("")}, leaves("")},
        {69, {S("abc"), S(""), S("-")}, leaves("abc")},
        {85, {S("abc"), S(""), S("-")}, leaves("abc")},
        {73, {S("abc"), S(""), I(5), I(5), S("-")}, leaves("abc")},
        // Every occurrence: left to right, without overlaps, growing the string.
        {85, {S("aaaa"), S("aa"), S("b")}, leaves("bb")},
        {85, {S("aaa"), S("aa"), S("bbbb")}, leaves("bbbba")},
        {85, {S("a.b.c"), S("."), S("::")}, leaves("a::b::c")},
        {73, {S("xaxax"), S("x"), I(2), I(0), S("-")}, fails(ErrorHandling::Range)},
        {89, {S("xaxax"), S("x"), I(1), I(9), S("-")}, fails(ErrorHandling::Range)},
        {-97, {S("xaxax"), I(1), I(3), S("X"), S("-")}, leaves("xa-ax")},
        {-96, {S("XaxaX"), I(0), I(-1), S("X"), S("-"), I(1)}, leaves("-axa-")},
    });
}

// These rows mirror the replacement rows, with nothing put in place of the match. Natives 95, 103
// and 111 remove the first, last and every match, ignoring case. Under 97, flag 1 removes only the
// exact 'x' at index 3 of "aXbx". Under 118, the range (1, 2) of "xXxX" is "Xx", and with flag 0
// both of its units go, leaving "xX". A negative start is refused as a Range error.
TEST_F(StringNativeTest, RemoveOccurrences) {
    check({
        {95, {S("aXbx"), S("x")}, leaves("abx")},
        {103, {S("aXbx"), S("x")}, leaves("aXb")},
        {111, {S("aXbx"), S("x")}, leaves("ab")},
        {97, {S("aXbx"), S("x"), I(1)}, leaves("aXb")},
        {99, {S("aXbx"), C('X')}, leaves("abx")},
        {104, {S("xaxax"), S("x"), I(0), I(4)}, leaves("xaax")},
        {110, {S("aXbx"), C('x'), I(0), I(-1), I(1)}, leaves("aXb")},
        {118, {S("xXxX"), C('x'), I(1), I(2), I(0)}, leaves("xX")},
        {111, {S("abc"), S("")}, leaves("abc")},
        {112, {S("abc"), S("b"), I(-1), I(1)}, fails(ErrorHandling::Range)},
    });
}

// For -104, count 0 inserts t at start, and start may equal the length (4 on "abcd") but not
// exceed it. With -102, when t's range A is empty the text in B is simply removed: (0, 0) of "XY"
// against B (1, 2) of "abcd" leaves "ad". A bad range on either string is a Range error, except
// that B's start 9 beyond the length is IndexOutOfBounds, like -104's insert position.
TEST_F(StringNativeTest, RangeFirstInsertAndReplace) {
    check({
        {-104, {S("abcd"), I(1), I(0), S("XY")}, leaves("aXYbcd")},
        {-104, {S("abcd"), I(4), I(0), S("XY")}, leaves("abcdXY")},
        {-104, {S("abcd"), I(5), I(0), S("XY")}, fails(ErrorHandling::IndexOutOfBounds)},
        {-104, {S("abcd"), I(1), I(2), S("XY")}, leaves("aXYd")},
        {-104, {S("abcd"), I(1), I(-1), S("")}, leaves("a")},
        {-104, {S("abcd"), I(-1), I(0), S("XY")}, fails(ErrorHandling::Range)},
        // -102 (s, A, t, B): t's range A replaces s's range B, or is inserted
        // at B's start when B's count is 0.
        {-102, {S("abcd"), I(1), I(2), S("wxyz"), I(1), I(0)}, leaves("axybcd")},
        {-102, {S("abcd"), I(0), I(-1), S("XY"), I(2), I(0)}, leaves("abXYcd")},
        {-102, {S("abcd"), I(1), I(2), S("wxyz"), I(1), I(2)}, leaves("axyd")},
        {-102, {S("abcd"), I(0), I(-1), S("XY"), I(0), I(-1)}, leaves("XY")},
        {-102, {S("abcd"), I(0), I(0), S("XY"), I(1), I(2)}, leaves("ad")},
        {-102, {S("abcd"), I(3), I(2), S("XY"), I(1), I(0)}, fails(ErrorHandling::Range)},
        {-102, {S("abcd"), I(-1), I(1), S("XY"), I(1), I(0)}, fails(ErrorHandling::Range)},
        {-102, {S("abcd"), I(0), I(1), S("XY"), I(-1), I(0)}, fails(ErrorHandling::Range)},
        {-102, {S("abcd"), I(0), I(1), S("XY"), I(9), I(0)}, fails(ErrorHandling::IndexOutOfBounds)},
    });
}

// The empty test under 11 gives 1 for "" and 0 for "a". Reading the first or last unit of an empty
// string is refused as IndexOutOfBounds. Native 12 takes an index and refuses index 3 on "abc", so
// on "" every index fails.
TEST_F(StringNativeTest, QueriesAndStepCopies) {
    check({
        {10, {S("abc")}, gives(3)},
        {10, {S("")}, gives(0)},
        {11, {S("")}, gives(1)},
        {11, {S("a")}, gives(0)},
        {14, {S("abc")}, gives('a')},
        {14, {S("")}, fails(ErrorHandling::IndexOutOfBounds)},
        {15, {S("abc")}, gives('c')},
        {15, {S("")}, fails(ErrorHandling::IndexOutOfBounds)},
        {12, {S("abc"), I(3)}, fails(ErrorHandling::IndexOutOfBounds)},
        {12, {S(""), I(0)}, fails(ErrorHandling::IndexOutOfBounds)},
    });
}

// The result is an array of strings, which the single-value expectations of check cannot describe,
// so each case is run by hand and its pieces are compared in order.
TEST_F(StringNativeTest, SplitKeepsOnlyNonEmptyPieces) {
    struct SplitCase {
        TInt32 index;
        std::vector<Arg> args;
        // The expected texts of the array's elements, in order. An empty list means an array with
        // no elements.
        std::vector<std::string> pieces;
    };
    // Empty pieces are dropped: "a,,b," gives {"a", "b"}. In the same way, the empty run inside
    // "----" is lost between "two" and "three". The table also expects no pieces at all for "abc",
    // which has no separator, and for "". Native 50 ignores case, so "X" splits "aXbxc" too, while
    // 51 with flag 1 splits only at the lowercase 'x'.
    const std::vector<SplitCase> cases = {
        {50, {S("a,,b,"), S(",")}, {"a", "b"}},
        {50, {S("abc"), S(",")}, {}},
        {50, {S(""), S(",")}, {}},
        {50, {S(",abc"), S(",")}, {"abc"}},
        {50, {S("aXbxc"), S("x")}, {"a", "b", "c"}},
        {51, {S("aXbxc"), S("x"), I(1)}, {"aXb", "c"}},
        {50, {S("one--two----three"), S("--")}, {"one", "two", "three"}},
        {52, {S("a b  c"), C(' ')}, {"a", "b", "c"}},
        {53, {S("aBb"), C('b'), I(0)}, {"a"}},
        {53, {S("aBb"), C('b'), I(1)}, {"aB"}},
    };
    for (const SplitCase& c : cases) {
        // The row is wrapped in a StringCase with a placeholder gives(0) only so that describe can
        // label a failure. The expected pieces are checked below.
        SCOPED_TRACE(describe(StringCase{c.index, c.args, gives(0)}));
        // Each case starts from an empty stack, so the pushed arguments and then the result sit at
        // known slots.
        clear();
        // String arguments are created in the heap and their references are pushed. Integer and
        // character arguments are pushed as raw values.
        for (const Arg& arg : c.args) push(arg.isString ? newString(arg.text) : arg.value);
        ASSERT_EQ(call(c.index), 0);
        // The array is read from slot 0 after the call.
        EXPECT_EQ(stringsInArray(slot(0)), c.pieces);
    }
    // An empty separator is refused as InvalidArgument. This failure fits check's row form, so it
    // is tested through check.
    check({{50, {S("a,b"), S("")}, fails(ErrorHandling::InvalidArgument)}});
}

}  // namespace
