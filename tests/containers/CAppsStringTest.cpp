/*
 * Exercises the runtime's string class: construction from C text, raw bytes and numbers; prefix,
 * suffix and order comparisons; bounded searches; replace, split and join; substring, insert and
 * case changes. A trailing 0 argument on the comparing and searching methods makes them ignore
 * case, as the paired assertions show. Bad arguments raise errors through the error record,
 * checked by code with EXPECT_RUNTIME_ERROR.
 */
#include <gtest/gtest.h>

#include "CAppsString.h"
#include "ErrorAssertions.h"

namespace {

std::string text(const CAppsString& s) {
    return s.toUtf8String();
}

TEST(CAppsString, Construction) {
    EXPECT_RUNTIME_ERROR(CAppsString(static_cast<const char*>(nullptr)), ErrorHandling::NullPointer);
    CAppsString s("abc");
    EXPECT_EQ(s.size(), 3);
    // Capacity is the size plus 10: "abc" gives 13 and "" gives 10.
    EXPECT_EQ(s.capacity(), 13);
    EXPECT_EQ(CAppsString("").capacity(), 10);
    const TUint8 bytes[] = {0xE9, 'x'};
    // The two bytes are taken as given: the first character is 0xE9.
    CAppsString latin(bytes, 2);
    EXPECT_EQ(latin[0], 0xE9);
    EXPECT_EQ(text(CAppsString::fromUnsigned(255, 16)), "ff");
    // An unsupported radix such as 37 gives an empty string rather than an error.
    EXPECT_EQ(CAppsString::fromUnsigned(255, 37).size(), 0);
    EXPECT_EQ(text(CAppsString::fromUInt64(18446744073709551615ull)), "18446744073709551615");
    EXPECT_EQ(text(CAppsString::fromInt(-2147483647 - 1)), "-2147483648");
    EXPECT_EQ(text(CAppsString::fromInt(0)), "0");
}

TEST(CAppsString, PrefixSuffixAndCompare) {
    CAppsString s("Hello World");
    EXPECT_TRUE(s.startsWith("Hello"));
    EXPECT_FALSE(s.startsWith("hello"));
    EXPECT_TRUE(s.startsWith("hello", 0));
    EXPECT_TRUE(s.endsWith("WORLD", 0));
    EXPECT_TRUE(s.startsWith(""));
    EXPECT_FALSE(CAppsString("ab").startsWith("abc"));
    // Ordering is by character: "abc" before "abd" gives -1, and "abcd" sorts after its prefix
    // "abc".
    EXPECT_EQ(CAppsString("abc").compare("abd"), -1);
    EXPECT_EQ(CAppsString("ABC").compare("abc", 0), 0);
    EXPECT_GT(CAppsString("abcd").compare("abc"), 0);
    EXPECT_EQ(CAppsString("same").localeAwareCompare("same"), 0);
}

TEST(CAppsString, FindAndFindLast) {
    CAppsString s("abcabc");
    EXPECT_EQ(s.find("bc"), 1);
    EXPECT_EQ(s.find("bc", 2), 4);
    EXPECT_EQ(s.find("bc", 2, 2), -1);  // [2, 4) cannot hold "bc" at 4
    // Start 0, length -1 and case flag 0 search the whole string ignoring case, so "BC" matches at
    // 1.
    EXPECT_EQ(s.find("BC", 0, -1, 0), 1);
    EXPECT_EQ(s.findLast("abc"), 3);
    // The range [0, 5) holds "abc" only at 0, since the match at 3 would end at 6.
    EXPECT_EQ(s.findLast("abc", 0, 5), 0);
    // An empty needle gives -1, not 0.
    EXPECT_EQ(s.find(""), -1);
    EXPECT_EQ(CAppsString().find("a"), -1);
    // Start 7 is past the size of 6, start -1 is negative, and start 2 with length 5 reaches 7;
    // each is an index error.
    EXPECT_RUNTIME_ERROR(s.find("a", 7), ErrorHandling::IndexOutOfBounds);
    EXPECT_RUNTIME_ERROR(s.find("a", -1), ErrorHandling::IndexOutOfBounds);
    EXPECT_RUNTIME_ERROR(s.find("a", 2, 5), ErrorHandling::IndexOutOfBounds);
}

TEST(CAppsString, ReplaceSplitJoin) {
    CAppsString s("a-B-b-c");
    // Ignoring case, both "B" and "b" are replaced.
    s.replaceAll("b", "xx", 0);
    EXPECT_EQ(text(s), "a-xx-xx-c");
    CAppsString t("aaa");
    // Matches are taken left to right without overlap: "aa" at 0 is replaced, leaving the last
    // "a".
    t.replaceAll("aa", "b");
    EXPECT_EQ(text(t), "ba");

    struct Case {
        const char* input;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"a,", {"a"}},  // a trailing piece only when not empty
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Vec<CAppsString> pieces = CAppsString(c.input).split(",");
        std::vector<std::string> got;
        for (const CAppsString& p : pieces) got.push_back(text(p));
        EXPECT_EQ(got, c.pieces);
    }
    // Ignoring case, both "X" and "x" split the text.
    Vec<CAppsString> parts = CAppsString("oneXtwoxthree").split("x", 0);
    EXPECT_EQ(parts.size(), 3);
    EXPECT_EQ(text(CAppsString::join(parts, ", ")), "one, two, three");
    EXPECT_EQ(text(CAppsString::join(Vec<CAppsString>(), ", ")), "");
}

TEST(CAppsString, SubstringInsertAndCase) {
    CAppsString s("abcdef");
    EXPECT_EQ(text(s.substring(2, 3)), "cde");
    // A start equal to the size with length 0 is allowed and gives an empty string.
    EXPECT_EQ(text(s.substring(6, 0)), "");
    // Out-of-range substrings are InvalidArgument errors: 4 + 3 = 7 exceeds 6, and negative start
    // or length also fails.
    EXPECT_RUNTIME_ERROR(s.substring(4, 3), ErrorHandling::InvalidArgument);
    EXPECT_RUNTIME_ERROR(s.substring(-1, 1), ErrorHandling::InvalidArgument);
    EXPECT_RUNTIME_ERROR(s.substring(0, -1), ErrorHandling::InvalidArgument);
    s.insert(3, CAppsString("XYZ"));
    EXPECT_EQ(text(s), "abcXYZdef");
    // Inserting at 10 is past the size of 9 and is an index error, unlike substring.
    EXPECT_RUNTIME_ERROR(s.insert(10, CAppsString("x")), ErrorHandling::IndexOutOfBounds);
    s.toLower();
    EXPECT_EQ(text(s), "abcxyzdef");
    s.toUpper();
    EXPECT_EQ(text(s), "ABCXYZDEF");
}

}  // namespace
