/*
 * Tests the packed color helpers, the validated range, size and rectangle value types, and
 * checkNativeRange. Colors are 32-bit values with alpha in the top byte followed by red, green and
 * blue, and every channel must lie in 0..255. The geometry types refuse negative counts and
 * extents through their factories and setters, leave the object unchanged when a setter throws,
 * and compare equal only when every field matches. checkNativeRange resolves a first and a count
 * against a base and a length, and either returns the accepted count or throws a Range error with
 * an exact message.
 */
#include <gtest/gtest.h>

#include "Color.h"
#include "ErrorAssertions.h"
#include "Geometry.h"
#include "NativeRangeCheck.h"

namespace {

// Spelled as -2147483647 - 1 because the literal 2147483648 does not fit in a 32-bit int before
// negation.
constexpr TInt32 INT_MIN_VALUE = -2147483647 - 1;
constexpr TInt32 INT_MAX_VALUE = 2147483647;

TEST(Color, Channels) {
    EXPECT_EQ(Color::opaque(255, 0, 0), 0xFFFF0000u);
    // fromChannels takes red, green, blue, then alpha, yet packs alpha into the top byte, so 0x11,
    // 0x22, 0x33, 0x80 becomes 0x80112233.
    EXPECT_EQ(Color::fromChannels(0x11, 0x22, 0x33, 0x80), 0x80112233u);
    EXPECT_EQ(Color::channel(0x80112233u, Color::Channel::Alpha), 128);
    EXPECT_EQ(Color::channel(0x80112233u, Color::Channel::Red), 0x11);
    EXPECT_EQ(Color::channel(0x80112233u, Color::Channel::Green), 0x22);
    EXPECT_EQ(Color::channel(0x80112233u, Color::Channel::Blue), 0x33);
    // withChannel replaces one byte and leaves the other three as they were.
    EXPECT_EQ(Color::withChannel(0x80112233u, Color::Channel::Red, 0xAB), 0x80AB2233u);
    EXPECT_EQ(Color::withChannel(0x80112233u, Color::Channel::Green, 0), 0x80110033u);
    EXPECT_EQ(Color::withChannel(0x80112233u, Color::Channel::Blue, 255), 0x801122FFu);
    EXPECT_EQ(Color::withChannel(0x80112233u, Color::Channel::Alpha, 0), 0x00112233u);
}

TEST(Color, ChannelsAbove255AreRefused) {
    // Negative values and values over 255, including the int extremes, fail for every channel
    // position and every entry point.
    for (TInt32 bad : {256, -1, INT_MIN_VALUE, INT_MAX_VALUE}) {
        SCOPED_TRACE(bad);
        // Only this call also checks the message text; the others check just the error kind.
        EXPECT_RUNTIME_ERROR_MESSAGE(Color::fromChannels(bad, 0, 0, 0), ErrorHandling::InvalidArgument,
                                     "InvalidArgumentException");
        EXPECT_RUNTIME_ERROR(Color::fromChannels(0, bad, 0, 0), ErrorHandling::InvalidArgument);
        EXPECT_RUNTIME_ERROR(Color::fromChannels(0, 0, bad, 0), ErrorHandling::InvalidArgument);
        EXPECT_RUNTIME_ERROR(Color::fromChannels(0, 0, 0, bad), ErrorHandling::InvalidArgument);
        EXPECT_RUNTIME_ERROR(Color::opaque(0, 0, bad), ErrorHandling::InvalidArgument);
        EXPECT_RUNTIME_ERROR(Color::withChannel(0, Color::Channel::Alpha, bad), ErrorHandling::InvalidArgument);
    }
}

TEST(Color, Predefined) {
    ASSERT_EQ(Color::kPredefinedCount, 11);  // indices 14 to 24
    EXPECT_EQ(Color::kPredefined[0], 0xFFFF0000u);
    // Entry 4 must equal the named WHITE constant.
    EXPECT_EQ(Color::kPredefined[4], Color::WHITE);
    EXPECT_EQ(Color::kPredefined[9], 0xFF964B00u);
    EXPECT_EQ(Color::kPredefined[10], 0xFFFF7F00u);
}

TEST(Range, Construction) {
    // last is inclusive, so count is last - first + 1: 2..5 gives {2, 4} and 0..0 gives a
    // one-element range.
    EXPECT_EQ(CRange::fromFirstLast(2, 5), (CRange{2, 4}));
    EXPECT_EQ(CRange::fromFirstLast(0, 0), (CRange{0, 1}));
    // 1..INT_MAX yields a count of INT_MAX, the largest count that fits in a TInt32.
    EXPECT_EQ(CRange::fromFirstLast(1, INT_MAX_VALUE), (CRange{1, INT_MAX_VALUE}));
    EXPECT_EQ(CRange::fromFirstCount(3, 0), (CRange{3, 0}));
    // toEnd stores count -1, which checkNativeRange reads as running to the end, while
    // fromFirstCount refuses a count of -1 from callers.
    EXPECT_EQ(CRange::toEnd(3), (CRange{3, -1}));

    TInt32 badFirstLast[][2] = {{5, 2}, {-1, 3}, {-3, -1}, {0, INT_MAX_VALUE}};  // the last: count 2^31
    for (auto& c : badFirstLast)
        EXPECT_RUNTIME_ERROR(CRange::fromFirstLast(c[0], c[1]), ErrorHandling::InvalidArgument);
    EXPECT_RUNTIME_ERROR(CRange::fromFirstCount(-1, 2), ErrorHandling::InvalidArgument);
    EXPECT_RUNTIME_ERROR(CRange::fromFirstCount(1, -1), ErrorHandling::InvalidArgument);
    EXPECT_RUNTIME_ERROR(CRange::toEnd(-1), ErrorHandling::InvalidArgument);
}

TEST(Range, FailedSetterChangesNothing) {
    CRange r{4, 6};
    // Each setter validates before assigning, so after two refused calls both fields still hold 4
    // and 6.
    EXPECT_RUNTIME_ERROR(r.setFirst(-1), ErrorHandling::InvalidArgument);
    EXPECT_RUNTIME_ERROR(r.setCount(-1), ErrorHandling::InvalidArgument);
    EXPECT_EQ(r, (CRange{4, 6}));
    r.setFirst(0);
    r.setCount(9);
    EXPECT_EQ(r, (CRange{0, 9}));
    // Equality compares both fields, and changing either one makes the ranges unequal.
    EXPECT_NE(r, (CRange{0, 8}));
    EXPECT_NE(r, (CRange{1, 9}));
}

TEST(Size, Checks) {
    // A zero width or height is allowed; only negative values fail.
    EXPECT_EQ(CSize::checked(0, 7), (CSize{0, 7}));
    EXPECT_RUNTIME_ERROR(CSize::checked(-1, 7), ErrorHandling::InvalidArgument);
    EXPECT_RUNTIME_ERROR(CSize::checked(7, -1), ErrorHandling::InvalidArgument);
    CSize s{3, 4};
    EXPECT_RUNTIME_ERROR(s.setWidth(-2), ErrorHandling::InvalidArgument);
    // An INT_MIN height is refused like any other negative.
    EXPECT_RUNTIME_ERROR(s.setHeight(INT_MIN_VALUE), ErrorHandling::InvalidArgument);
    EXPECT_EQ(s, (CSize{3, 4}));
    s.setHeight(0);
    EXPECT_EQ(s, (CSize{3, 0}));
    // Positions take any values.
    EXPECT_EQ((CPosition{-5, INT_MIN_VALUE}), (CPosition{-5, INT_MIN_VALUE}));
    EXPECT_NE((CPosition{-5, 1}), (CPosition{-5, 2}));
}

TEST(Rectangle, EdgesAndChecks) {
    // Fields are x, y, width, height; right() is x + width and bottom() is y + height.
    CRectangle r{10, 0, 5, 5};
    EXPECT_EQ(r.right(), 15);
    EXPECT_EQ(r.bottom(), 5);
    // setRight stores width = right - x, here 12 - 10 = 2; a right left of x would need a negative
    // width, so it is refused and the width is left unchanged.
    r.setRight(12);
    EXPECT_EQ(r.width, 2);
    EXPECT_RUNTIME_ERROR(r.setRight(9), ErrorHandling::InvalidArgument);
    EXPECT_EQ(r.width, 2);
    // A right equal to x is allowed and gives width 0.
    r.setRight(10);
    EXPECT_EQ(r.width, 0);
    r.setBottom(7);
    EXPECT_EQ(r.height, 7);
    EXPECT_RUNTIME_ERROR(r.setBottom(-1), ErrorHandling::InvalidArgument);
    EXPECT_EQ(r, (CRectangle{10, 0, 0, 7}));

    // A width beyond the int range is refused rather than wrapped.
    CRectangle wide{INT_MIN_VALUE, INT_MIN_VALUE, 0, 0};
    // The needed extents, 2^32 - 1 here and 2^31 for setBottom, both exceed INT_MAX and are
    // refused.
    EXPECT_RUNTIME_ERROR(wide.setRight(INT_MAX_VALUE), ErrorHandling::InvalidArgument);
    EXPECT_RUNTIME_ERROR(wide.setBottom(1), ErrorHandling::InvalidArgument);
    // -1 - INT_MIN is exactly INT_MAX, the widest width accepted.
    wide.setRight(-1);
    EXPECT_EQ(wide.width, INT_MAX_VALUE);
    // Unlike the setters, right() performs no range check.
    CRectangle far{INT_MAX_VALUE, 0, 1, 0};
    EXPECT_EQ(far.right(), INT_MIN_VALUE);  // the sum wraps

    CRectangle s{1, 2, 3, 4};
    // setWidth and setHeight refuse negatives, but setSize and setPosition take their values as
    // given, so a negative size can still be stored.
    EXPECT_RUNTIME_ERROR(s.setWidth(-1), ErrorHandling::InvalidArgument);
    EXPECT_RUNTIME_ERROR(s.setHeight(-1), ErrorHandling::InvalidArgument);
    s.setSize({-7, -8});  // index 13 does not check
    s.setPosition({-1, -2});
    EXPECT_EQ(s, (CRectangle{-1, -2, -7, -8}));
    EXPECT_EQ(s.position(), (CPosition{-1, -2}));
    EXPECT_EQ(s.size(), (CSize{-7, -8}));
    // Each case differs from s in exactly one field, so every field takes part in equality.
    for (CRectangle other :
         {CRectangle{0, -2, -7, -8}, CRectangle{-1, 0, -7, -8}, CRectangle{-1, -2, 0, -8}, CRectangle{-1, -2, -7, 0}})
        EXPECT_NE(s, other);
}

TEST(NativeRangeCheck, AcceptedRanges) {
    struct Case {
        // count -1 means the range runs to base + length, and the result is the resolved count:
        // first 12 over 10+5 gives 10 + 5 - 12 = 3.
        TInt32 first, count, base, length, resolved;
    } cases[] = {
        {0, 0, 0, 0, 0},  {7, 0, 0, 3, 0},                     // an empty range anywhere at or after 0
        {0, 3, 0, 3, 3},  {1, 2, 0, 3, 2},  {1, -1, 0, 3, 2},  // to the end
        {3, -1, 0, 3, 0}, {0, -1, 0, 0, 0}, {12, -1, 10, 5, 3}, {10, 5, 10, 5, 5},
    };
    // With count -1, a first equal to base + length is accepted and resolves to 0; {10, 5, 10, 5}
    // shows that a positive count may end exactly at base + length.
    for (const Case& c : cases)
        EXPECT_EQ(checkNativeRange(c.first, c.count, c.base, c.length), c.resolved)
            << c.first << ", " << c.count << " over " << c.base << "+" << c.length;
}

TEST(NativeRangeCheck, Messages) {
    // Each failing branch has its own wording, compared in full: a negative first with count 0, a
    // to-end range below base or past the end, a positive count starting below base, and an end
    // past base + length (with base 0, first + count against length).
    struct Case {
        TInt32 first, count, base, length;
        const char* message;
    } cases[] = {
        {-1, 0, 0, 5, "RangeException: Invalid Range, first should be non-negative (first=-1)"},
        {-3, -1, 0, 5, "RangeException: Invalid Range, first should not be less than 0, first = -3"},
        {4, -1, 5, 2, "RangeException: Invalid Range, first should not be less than 5, first = 4"},
        {6, -1, 0, 5, "RangeException: Invalid Range, first should not be more than 5, first = 6"},
        {-2, 1, 0, 5, "RangeException: Invalid Range, first should not be less than0, first =  -2"},
        {3, 3, 0, 5, "RangeException: Invalid Range, range out of bounds: 6 > 5"},
        {1, 1, 2, 0, "RangeException: Invalid Range, first should not be less than2, first =  1"},
        // Sums beyond the int range are reported with their true values.
        {INT_MAX_VALUE, 2, 0, 5, "RangeException: Invalid Range, range out of bounds: 2147483649 > 5"},
        {INT_MAX_VALUE, 1, 0, INT_MAX_VALUE,
         "RangeException: Invalid Range, range out of bounds: 2147483648 > 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_RUNTIME_ERROR_MESSAGE(checkNativeRange(c.first, c.count, c.base, c.length), ErrorHandling::Range,
                                     c.message);
    }
}

}  // namespace
