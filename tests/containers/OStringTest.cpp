/*
 * Exercises OString, a reference-counted string of 16-bit code units whose blocks live in the VM
 * data region. Copies share one block until a mutating call, which copies first unless the change
 * does nothing. The capacity expectations fit max(10, floor(1.2 × length)), and an empty string
 * holds no block. Ranges are inclusive first..last pairs: 0..-1 is accepted as empty, while ranges
 * such as 2..1 or 3..2 throw Range. The text helper turns a result into UTF-8 so it can be
 * compared with narrow literals.
 */
#include <gtest/gtest.h>

#include <QString>

#include "CAppsString.h"
#include "ErrorAssertions.h"
#include "OString.h"
#include "VmMemory.h"

namespace {

// Converts to UTF-8 so expectations can be plain char literals; this file only compares ASCII text
// this way.
std::string text(const OString& s) {
    return s.toUtf8String();
}

TEST(OString, EmptyStringHoldsNoBlock) {
    EXPECT_EQ(OString().capacity(), 0);
    EXPECT_EQ(OString("").capacity(), 0);
    EXPECT_EQ(OString("abc", 3).capacity(), 0);  // start at the end
    // A start of 7 lies past all three units and still gives an empty string with no block, not an
    // error.
    EXPECT_EQ(OString("abc", 7).capacity(), 0);
    // Starting at 2 keeps units 2..5 of "abcdef", so the second argument of the char-pointer
    // constructor is a start index, not a length.
    EXPECT_EQ(text(OString("abcdef", 2)), "cdef");
    OString s("ab");
    // Removing both units drops the block, yet units() still returns a buffer whose first unit is
    // the terminating zero.
    s.removeRange(0, 1);
    EXPECT_EQ(s.capacity(), 0);
    EXPECT_EQ(s.units()[0], 0);
}

TEST(OString, CapacityRule) {
    // The expectations fit max(10, floor(1.2 × length)): 8 gives 9.6 → 10, 9 gives 10.8 → 10, 10
    // gives 12, and 101 gives 121.2 → 121.
    EXPECT_EQ(OString("a").capacity(), 10);
    EXPECT_EQ(OString('x', 8).capacity(), 10);
    EXPECT_EQ(OString('x', 9).capacity(), 10);
    EXPECT_EQ(OString('x', 10).capacity(), 12);
    EXPECT_EQ(OString('x', 100).capacity(), 120);
    EXPECT_EQ(OString('x', 101).capacity(), 121);
    // Ten plus five units make 15, and floor(1.2 × 15) = 18, which is not the operands' capacities
    // 12 + 10 added together.
    OString a('a', 10), b('b', 5);
    EXPECT_EQ((a + b).capacity(), 18);  // a concatenation uses the result length
}

TEST(OString, CodeUnitsLiveInTheDataRegion) {
    OString s("hello");
    // writableCharAt returns a reference into the block, so its address converts to a VM word; the
    // two-byte check covers exactly one TUint16 unit.
    VmWord unit = VmMemory::toWord(&s.writableCharAt(1));
    EXPECT_TRUE(VmMemory::isWritable(unit, 2));
    *VmMemory::writable<TUint16>(unit) = 'a';
    // The write through the VM word changed the string itself, so the VM view and the string use
    // the same block.
    EXPECT_EQ(text(s), "hallo");
}

TEST(OString, SharingAndCopyOnWrite) {
    OString a("shared text");
    OString b(a);
    // Copy construction shares the block and raises its reference count to 2 instead of copying
    // the units.
    EXPECT_TRUE(a.sharesBlockWith(b));
    EXPECT_EQ(a.referenceCount(), 2);
    // append on a shared block copies first, so a keeps its text and its count falls back to 1.
    b.append(OString("!"));
    EXPECT_EQ(text(a), "shared text");
    EXPECT_EQ(text(b), "shared text!");
    EXPECT_FALSE(a.sharesBlockWith(b));
    EXPECT_EQ(a.referenceCount(), 1);

    OString c(a);
    // setCharAt with a new value on a shared block detaches before it writes.
    c.setCharAt(0, 'S');
    EXPECT_EQ(text(a), "shared text");
    EXPECT_EQ(text(c), "Shared text");
    OString d(a);
    d.setCharAt(0, 's');  // same value: stays shared
    EXPECT_TRUE(d.sharesBlockWith(a));
    d.setCharAt(99, 'x');  // out of range: nothing
    // setCharAt ignored index 99 silently, whereas charAt throws IndexOutOfBounds for an index
    // outside 0..length-1.
    EXPECT_EQ(text(d), "shared text");

    // toUpper, replaceRange and removeRange each detach from the shared block before changing
    // units, so a stays intact each time.
    OString e(a);
    e.toUpper();
    EXPECT_EQ(text(a), "shared text");
    EXPECT_EQ(text(e), "SHARED TEXT");
    OString f(a);
    f.replaceRange(0, 5, OString("common"));
    EXPECT_EQ(text(a), "shared text");
    EXPECT_EQ(text(f), "common text");
    OString g(a);
    g.removeRange(0, 6);
    EXPECT_EQ(text(a), "shared text");
    EXPECT_EQ(text(g), "text");

    OString& alias = a;
    a = alias;  // self assignment keeps the block
    EXPECT_EQ(text(a), "shared text");
}

TEST(OString, AppendWithSpareCapacityKeepsTheBlock) {
    OString s("abc");  // capacity 10
    const TUint16* before = s.units();
    // 3 + 4 = 7 units still fit the capacity of 10, so the same block is written in place.
    s.append(OString("defg"));
    EXPECT_EQ(s.units(), before);
    // Exactly 10 units still fit; growth happens only once the new length exceeds the capacity.
    s.append(OString("hij"));
    EXPECT_EQ(s.units(), before);
    EXPECT_EQ(text(s), "abcdefghij");
    s.append('k');  // 11 > 10: a new block of capacity floor(1.2 * 11) = 13
    EXPECT_NE(s.units(), before);
    EXPECT_EQ(s.capacity(), 13);
    EXPECT_EQ(text(s), "abcdefghijk");
}

TEST(OString, InsertTo) {
    OString source("0123456789");
    OString empty;
    // insertTo(index, source, first, last) inserts source units first..last inclusive before
    // index.
    empty.insertTo(0, source, 0, 9);
    EXPECT_TRUE(empty.sharesBlockWith(source));  // the whole source is shared
    OString part;
    part.insertTo(0, source, 2, 4);
    EXPECT_EQ(text(part), "234");
    // Index 1 splits "234", and source unit 9 goes in between to give "2934".
    part.insertTo(1, source, 9, 9);
    EXPECT_EQ(text(part), "2934");
    // An index equal to the length, here 4, appends; the index 6 below is above the length 5 and
    // is refused.
    part.insertTo(4, source, 0, 0);
    EXPECT_EQ(text(part), "29340");
    part.insertTo(2, source, 0, -1);  // the empty range inserts nothing
    EXPECT_EQ(text(part), "29340");
    EXPECT_RUNTIME_ERROR(part.insertTo(6, source, 0, 1), ErrorHandling::IndexOutOfBounds);
    EXPECT_RUNTIME_ERROR(part.insertTo(-1, source, 0, 1), ErrorHandling::IndexOutOfBounds);
    // Source ranges are checked separately and report Range: 5..10 runs past the last unit 9, and
    // 3..2 is refused even though 0..-1 was accepted as empty.
    EXPECT_RUNTIME_ERROR(part.insertTo(0, source, 5, 10), ErrorHandling::Range);
    EXPECT_RUNTIME_ERROR(part.insertTo(0, source, 3, 2), ErrorHandling::Range);
    OString self("abc");
    self.insertTo(1, self, 0, 2);  // a string into itself
    // The inserted units are the text as it was before the insert: "a" + "abc" + "bc".
    EXPECT_EQ(text(self), "aabcbc");
}

TEST(OString, CharacterAccessAndRangeChecks) {
    OString s("abc");
    EXPECT_EQ(s.charAt(2), 'c');
    // charAt accepts only 0..length-1, so an empty string has no valid index.
    EXPECT_RUNTIME_ERROR(s.charAt(3), ErrorHandling::IndexOutOfBounds);
    EXPECT_RUNTIME_ERROR(s.charAt(-1), ErrorHandling::IndexOutOfBounds);
    EXPECT_RUNTIME_ERROR(OString().charAt(0), ErrorHandling::IndexOutOfBounds);
    EXPECT_RUNTIME_ERROR(s.writableCharAt(3), ErrorHandling::IndexOutOfBounds);
    // checkRange returns false for the empty range 0..-1 and true for a valid non-empty range; bad
    // ranges throw instead of returning false.
    EXPECT_FALSE(OString().checkRange(0, -1));
    EXPECT_TRUE(s.checkRange(0, 2));
    EXPECT_RUNTIME_ERROR(s.checkRange(0, 3), ErrorHandling::Range);
    EXPECT_RUNTIME_ERROR(s.checkRange(-1, 1), ErrorHandling::Range);
    // A first beyond last, even by one as in 1..0, is refused unless the range is 0..-1.
    EXPECT_RUNTIME_ERROR(s.checkRange(2, 1), ErrorHandling::Range);
    EXPECT_RUNTIME_ERROR(s.checkRange(1, 0), ErrorHandling::Range);
}

TEST(OString, RemoveRangeShrinksBelowHalfCapacity) {
    OString s('x', 100);  // capacity 120
    const TUint16* before = s.units();
    s.removeRange(0, 38);  // 61 left > 60: in place
    EXPECT_EQ(s.units(), before);
    EXPECT_EQ(s.length(), 61);
    s.removeRange(0, 0);  // 60 left, not above half: a new block for 60
    EXPECT_NE(s.units(), before);
    // floor(1.2 × 60) = 72, the same capacity rule that construction uses.
    EXPECT_EQ(s.capacity(), 72);
    OString t("abcdef");
    t.removeRange(1, 3);
    EXPECT_EQ(text(t), "aef");
    // The empty range removes nothing; after that, 1..3 goes past the three remaining units and
    // throws.
    t.removeRange(0, -1);
    EXPECT_EQ(text(t), "aef");
    EXPECT_RUNTIME_ERROR(t.removeRange(1, 3), ErrorHandling::Range);
}

TEST(OString, ReplaceRange) {
    struct Case {
        const char* start;
        TInt32 first, last;
        const char* with;
        const char* result;
    };
    // Each case gives the start text, an inclusive range, a replacement and the result. Replacing
    // 6..10 with the longer "there!" grows the text, and 5..5 with "" deletes the space. Replacing
    // the empty range 0..-1 inserts nothing, even with "xyz". The 13-unit replacement in "abc"
    // overflows the capacity of 10.
    const Case cases[] = {
        {"hello world", 0, 4, "howdy", "howdy world"},     {"hello world", 6, 10, "there!", "hello there!"},
        {"hello world", 5, 5, "", "helloworld"},           {"hello", 0, -1, "xyz", "hello"},
        {"abc", 1, 1, "1234567890123", "a1234567890123c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        OString s(c.start);
        s.replaceRange(c.first, c.last, OString(c.with));
        EXPECT_EQ(text(s), c.result);
    }
    OString whole("abc"), by("replacement");
    // Replacing the whole range 0..2 takes the replacement's block instead of copying its units.
    whole.replaceRange(0, 2, by);
    EXPECT_TRUE(whole.sharesBlockWith(by));
    OString self("abcdefgh");
    self.replaceRange(2, 3, self);  // with its own block: built anew
    // The result is "ab", then the whole original "abcdefgh", then "efgh", so the replacement is
    // read as it was before the change.
    EXPECT_EQ(text(self), "ababcdefghefgh");
    EXPECT_RUNTIME_ERROR(OString("abc").replaceRange(1, 3, OString("x")), ErrorHandling::Range);
}

TEST(OString, Trim) {
    // Between a and b lies one inner whitespace run: a space, two tabs and a space.
    const TUint16 mixed[] = {' ', ' ', 'a', ' ', '\t', '\t', ' ', 'b', ' ', ' ', 0};
    OString s(mixed);
    // trim strips both ends and shortens each inner run to its first unit, so the middle run
    // becomes a single space.
    s.trim();
    EXPECT_EQ(s.length(), 3);
    EXPECT_EQ(s.charAt(0), 'a');
    EXPECT_EQ(s.charAt(1), ' ');
    EXPECT_EQ(s.charAt(2), 'b');

    OString runStartsWithTab("a\t  b");
    runStartsWithTab.trim();
    EXPECT_EQ(text(runStartsWithTab), "a\tb");  // the run's first unit is kept

    OString blanks("    ");
    blanks.trim();
    EXPECT_TRUE(blanks.isEmpty());

    OString clean("a b");
    const TUint16* before = clean.units();
    clean.trim();
    EXPECT_EQ(clean.units(), before);  // nothing to do: untouched

    OString ends("  x y  ");
    OString copy(ends);
    // trimLeading and trimTrailing each act on one end, and on a shared block they leave the
    // copy's text unchanged.
    ends.trimLeading();
    EXPECT_EQ(text(ends), "x y  ");
    ends.trimTrailing();
    EXPECT_EQ(text(ends), "x y");
    EXPECT_EQ(text(copy), "  x y  ");
    OString allSpace("   ");
    // A string made only of whitespace trims to empty even from one end.
    allSpace.trimTrailing();
    EXPECT_TRUE(allSpace.isEmpty());
}

TEST(OString, RepeatAndSubstrings) {
    OString s("ab");
    // A negative count throws InvalidArgument, a count of 1 keeps the text, and 0 empties it.
    EXPECT_RUNTIME_ERROR(s.repeat(-1), ErrorHandling::InvalidArgument);
    s.repeat(3);
    EXPECT_EQ(text(s), "ababab");
    s.repeat(1);
    EXPECT_EQ(text(s), "ababab");
    s.repeat(0);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_RUNTIME_ERROR(OString('x', -1), ErrorHandling::InvalidArgument);

    OString digits("0123456789");
    // A substring covering the whole text shares its block.
    EXPECT_TRUE(digits.substring(0, 9).sharesBlockWith(digits));
    EXPECT_EQ(text(digits.substring(3, 5)), "345");
    EXPECT_TRUE(digits.substring(0, -1).isEmpty());
    EXPECT_RUNTIME_ERROR(digits.substring(5, 10), ErrorHandling::Range);
    EXPECT_EQ(text(digits.substring(0, 9, 3)), "0369");  // 10 / 3 plus a remainder
    // From 1, the range holds nine units, and step 3 picks units 1, 4 and 7.
    EXPECT_EQ(text(digits.substring(1, 9, 3)), "147");
    EXPECT_EQ(text(digits.substring(2, 4, 1)), "234");
    // Step 0 is an InvalidArgument, while a bad range still reports Range even with a valid step.
    EXPECT_RUNTIME_ERROR(digits.substring(0, 9, 0), ErrorHandling::InvalidArgument);
    EXPECT_RUNTIME_ERROR(digits.substring(0, 10, 2), ErrorHandling::Range);
}

TEST(OString, NumberText) {
    EXPECT_EQ(text(OString::fromUnsigned(255, 16)), "ff");
    // 0xFFFFFFFF in radix 2 gives 32 ones, so the value is written as unsigned.
    EXPECT_EQ(text(OString::fromUnsigned(0xFFFFFFFFu, 2)), std::string(32, '1'));
    EXPECT_EQ(text(OString::fromUnsigned(35, 36)), "z");
    EXPECT_EQ(text(OString::fromUnsigned(0, 10)), "0");
    // The radix must lie in 2..36; outside that the result is an empty string, not an error,
    // unlike parseInt, which throws.
    EXPECT_TRUE(OString::fromUnsigned(5, 37).isEmpty());
    EXPECT_TRUE(OString::fromUnsigned(5, 1).isEmpty());
    // The minimum values check that the magnitude is produced without overflowing the signed type.
    EXPECT_EQ(text(OString::fromInt(-2147483647 - 1)), "-2147483648");
    EXPECT_EQ(text(OString::fromInt64(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(text(OString::fromInt64(INT64_MAX)), "9223372036854775807");
}

TEST(OString, ParseDecimal) {
    struct Case {
        const char* input;
        TInt32 value;
    };
    // Leading whitespace is skipped and parsing stops at the first non-digit, so "   42abc" gives
    // 42 and "\t7 8" gives 7.
    const Case ok[] = {{"   42abc", 42}, {"-17", -17}, {"+5", 5}, {"+-0", 0},
                       {"+-05", 0},      {"\t7 8", 7}, {"0", 0},  {"2147483647", 2147483647}};
    for (const Case& c : ok) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(OString(c.input).parseInt(), c.value);
    }
    // Input with no digit after the whitespace and sign throws DataFormat, and so does a space
    // between the sign and the digit.
    for (const char* bad : {"", "abc", "   ", "-", "+", "+-", "+-1", "- 1"}) {
        SCOPED_TRACE(bad);
        EXPECT_RUNTIME_ERROR(OString(bad).parseInt(), ErrorHandling::DataFormat);
    }
}

TEST(OString, ParseRadix) {
    EXPECT_EQ(OString("ff").parseInt(16), 255);
    // Leading spaces are skipped, upper-case hex digits count, and parsing stops at 'z', which is
    // no hex digit.
    EXPECT_EQ(OString("  FFz").parseInt(16), 255);
    // 'z' is digit 35 in radix 36, so "zz" gives 35 × 36 + 35 = 1295.
    EXPECT_EQ(OString("zz").parseInt(36), 35 * 36 + 35);
    // The digit 2 is not valid in binary, so only "101" = 5 is read.
    EXPECT_EQ(OString("1012").parseInt(2), 5);
    EXPECT_RUNTIME_ERROR(OString("12").parseInt(37), ErrorHandling::InvalidArgument);
    EXPECT_RUNTIME_ERROR(OString("12").parseInt(1), ErrorHandling::InvalidArgument);
    // With an explicit radix a minus sign throws DataFormat, while a radix outside 2..36 throws
    // InvalidArgument.
    EXPECT_RUNTIME_ERROR(OString("-1").parseInt(10), ErrorHandling::DataFormat);
    EXPECT_RUNTIME_ERROR(OString("9").parseInt(8), ErrorHandling::DataFormat);
    EXPECT_RUNTIME_ERROR(OString("").parseInt(8), ErrorHandling::DataFormat);
}

TEST(OString, SearchAndCount) {
    OString s("abcABCabc");
    // find(pattern, first, last, caseSensitive) searches the inclusive range first..last and
    // returns the start index or -1.
    EXPECT_EQ(s.find(OString("bc"), 0, 8), 1);
    // From 2, the case-sensitive search passes "BC" at 4 and finds "bc" at 7.
    EXPECT_EQ(s.find(OString("bc"), 2, 8), 7);
    EXPECT_EQ(s.find(OString("BC"), 0, 8, false), 1);
    EXPECT_EQ(s.findLast(OString("abc"), 0, 8), 6);
    EXPECT_EQ(s.findLast(OString("abc"), 0, 7), 0);  // must lie wholly inside the range
    EXPECT_EQ(s.findLast(OString("ABC"), 0, 8, false), 6);
    EXPECT_EQ(s.find('C', 0, 8), 5);
    // Ignoring case, the 'c' at 2 matches 'C' before the 'C' at 5.
    EXPECT_EQ(s.find('C', 0, 8, false), 2);
    EXPECT_EQ(s.findLast('a', 0, 8), 6);
    // An empty pattern never matches, and the empty range 0..-1 finds nothing.
    EXPECT_EQ(s.find(OString(), 0, 8), -1);
    EXPECT_EQ(s.find(OString("zz"), 0, 8), -1);
    EXPECT_EQ(s.find(OString("abc"), 0, -1), -1);
    EXPECT_RUNTIME_ERROR(s.find(OString("a"), 0, 9), ErrorHandling::Range);
    EXPECT_RUNTIME_ERROR(s.findLast('a', 4, 3), ErrorHandling::Range);

    OString aaa("aaaa");
    EXPECT_EQ(aaa.count(OString("aa"), 0, 3), 2);  // non-overlapping
    EXPECT_EQ(aaa.count(OString("a"), 1, 2), 2);
    EXPECT_EQ(aaa.count(OString(), 0, 3), 0);
    // Ignoring case, "ABC" at 3 also counts, which gives 3.
    EXPECT_EQ(s.count(OString("abc"), 0, 8, false), 3);
}

TEST(OString, Comparison) {
    EXPECT_EQ(OString("abc").compare(OString("abc")), 0);
    // compare returns the difference of the first differing units, here 'd' - 'c' = 1.
    EXPECT_EQ(OString("abd").compare(OString("abc")), 1);
    // When one string is a prefix of the other, the result is the next unit of the longer string,
    // negated when the longer one is the argument: 0 - 'c'.
    EXPECT_EQ(OString("ab").compare(OString("abc")), -'c');
    EXPECT_EQ(OString("abc").compare(OString("ab")), 'c');
    EXPECT_EQ(OString().compare(OString()), 0);
    EXPECT_EQ(OString("ABC").compareIgnoreCase(OString("abc")), 0);
    // The case-sensitive comparison puts 'A' (65) before 'a' (97).
    EXPECT_LT(OString("ABC").compare(OString("abc")), 0);
    EXPECT_TRUE(OString("abc").equals("abc"));
    EXPECT_FALSE(OString("abc").equals("ab"));
    EXPECT_FALSE(OString("ab").equals("abc"));
    // equals also accepts a zero-terminated char or TUint16 array, and the lengths must match too.
    EXPECT_TRUE(OString().equals(""));
    const TUint16 wide[] = {'a', 0x263A, 0};
    EXPECT_TRUE(OString(wide).equals(wide));
    EXPECT_TRUE(OString("x") == OString("x"));
    EXPECT_TRUE(OString("x") != OString("y"));
}

TEST(OString, CaseMappingGoesThroughQChar) {
    const TUint16 mixed[] = {'a', 0x00E9, 0x03B1, 'Z', '1', 0};  // a é α Z 1
    OString s(mixed);
    s.toUpper();
    // é becomes É (0xC9) and α becomes Α (0x391), so case mapping goes beyond ASCII.
    EXPECT_EQ(s.charAt(1), 0x00C9);
    EXPECT_EQ(s.charAt(2), 0x0391);
    s.toLower();
    EXPECT_EQ(s.charAt(3), 'z');
    // Digits have no case and stay as they are.
    EXPECT_EQ(s.charAt(4), '1');
}

TEST(OString, Conversions) {
    // 0x7FF and 0x800 sit on either side of the two-byte/three-byte boundary, and 0xD83D 0xDE00
    // form a surrogate pair.
    const TUint16 units[] = {'A', 0x7FF, 0x800, 0xD83D, 0xDE00, 0};
    OString s(units);
    Vec<TUint8> utf8;
    utf8.append('>');
    // toUtf8 appends after the existing '>' instead of clearing the vector.
    s.toUtf8(utf8);
    // Each surrogate is written on its own as a three-byte sequence starting 0xED, rather than the
    // pair being joined into one four-byte sequence.
    const TUint8 expected[] = {'>', 'A', 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80};
    ASSERT_EQ(utf8.size(), TInt32(sizeof expected));
    for (TInt32 i = 0; i < utf8.size(); ++i) EXPECT_EQ(utf8[i], expected[i]) << i;

    QString q = s.toQString();
    // QString keeps all five UTF-16 units, the surrogate pair included, so the round trip compares
    // equal.
    EXPECT_EQ(q.size(), 5);
    EXPECT_EQ(q.at(3).unicode(), 0xD83D);
    EXPECT_TRUE(OString::fromQString(q) == s);
    CAppsString c = s.toCAppsString();
    EXPECT_EQ(c.size(), 5);
    EXPECT_TRUE(OString::fromCAppsString(c) == s);
    // With a TUint16 pointer, the second argument gives length 2, whereas the char-pointer form
    // earlier treated it as a start.
    EXPECT_EQ(OString(units, 2).length(), 2);
}

}  // namespace
