// The number and character families through their native indices: argument
// and result slots, variables, new values and strings, and the checks.
#include <climits>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "NativeFamilies.h"
#include "NativeStack.h"
#include "ORaw.h"

namespace {

using ORaw::MAX;
using ORaw::MIN;

// A fixed value has 32 fraction bits and is pushed as two slots, low word first: fx(1.5) is
// 0x180000000, so its slots are 0x80000000 and 1.
Slots fx(double value) {  // a fixed value that is exact in binary
    return wideSlots(TInt64(value * 4294967296.0));
}
// A raw 64-bit fixed value as its two slots, for bounds that no double gives exactly.
Slots raw(TInt64 value) {
    return wideSlots(value);
}
// The bit pattern of a float as one slot.
Slots f(float value) {
    return {NativeArguments::bitCast<TInt32>(value)};
}
// The bit pattern of a double as two slots, low word first.
Slots d(double value) {
    return wideSlots(NativeArguments::bitCast<TInt64>(value));
}

constexpr TInt32 kMath = ErrorHandling::Math;

TEST(FixedNative, ConversionsAndArithmetic) {
    // Index 3 converts an int to fixed: 5 becomes slots 0, 5. Index 2 turns 0x1FF into -1. Of the
    // conversions back to int, 26 rounds halves away from zero (2.5 to 3, -2.5 to -3), 27 rounds
    // up (2.25 to 3, -2.25 to -2) and 28 rounds down (2.75 to 2, -2.5 to -3). At MIN and MAX these
    // conversions give INT_MIN and INT_MAX instead of wrapping.
    expectSlots(groupCall(NativeGroup::Fixed), {
                                                   {3, {5}, {0, 5}},
                                                   {3, {-7}, fx(-7)},
                                                   {2, {0x1FF}, fx(-1)},
                                                   {26, fx(2.5), {3}},
                                                   {26, fx(-2.5), {-3}},
                                                   {26, fx(2.25), {2}},
                                                   {28, fx(-2.5), {-3}},
                                                   {28, fx(2.75), {2}},
                                                   {27, fx(2.25), {3}},
                                                   {27, fx(-2.25), {-2}},
                                                   {26, raw(MIN), {INT_MIN}},
                                                   {26, raw(MAX), {INT_MAX}},
                                                   {27, raw(MAX), {INT_MAX}},
                                                   // Saturation at MIN and MAX, in both directions.
                                                   {7, raw(MAX) + fx(1), raw(MAX)},
                                                   {8, raw(MIN) + fx(1), raw(MIN)},
                                                   {7, raw(MIN) + raw(MIN), raw(MIN)},
                                                   {7, fx(-1) + raw(MIN), raw(MIN)},
                                                   {8, fx(0) + raw(MIN), raw(MAX)},
                                                   {8, fx(-1) + raw(MAX), raw(MIN)},
                                                   {7, fx(1.5) + fx(-4), fx(-2.5)},
                                                   {6, raw(MAX), raw(MIN)},
                                                   {6, raw(MIN), raw(MAX)},
                                                   {6, fx(1.25), fx(-1.25)},
                                                   {5, raw(MIN), raw(MAX)},
                                                   {5, fx(-1.5), fx(1.5)},
                                                   {9, fx(1.5) + fx(-2), fx(-3)},
                                                   {9, raw(MAX) + fx(2), raw(MAX)},
                                                   {9, raw(MAX) + fx(-2), raw(MIN)},
                                                   {9, raw(MIN) + raw(MIN), raw(MAX)},
                                                   {10, fx(1) + fx(4), fx(0.25)},
                                                   {10, fx(3) + fx(0), {}, kMath},
                                                   {10, raw(MIN) + fx(0.5), raw(MIN)},
                                                   // Powers and their domain.
                                                   {11, fx(-2) + fx(3), fx(-8)},
                                                   {11, fx(-2) + fx(2), fx(4)},
                                                   {11, fx(2) + fx(-1), fx(0.5)},
                                                   {11, fx(0) + fx(0), fx(1)},
                                                   {11, fx(0) + fx(2), fx(0)},
                                                   {11, fx(0) + fx(-1), {}, kMath},
                                                   {11, fx(-2) + fx(0.5), {}, kMath},
                                                   {11, fx(1000) + fx(1000), raw(MAX)},
                                                   {11, fx(-1000) + fx(1001), raw(MIN)},
                                                   // Comparisons: ==, !=, <, <=, >, >= of the raw values.
                                                   {18, fx(1) + fx(1), {1}},
                                                   {19, fx(1) + fx(1), {0}},
                                                   {20, fx(-1) + fx(1), {1}},
                                                   {20, raw(MAX) + raw(MIN), {0}},
                                                   {21, fx(2) + fx(2), {1}},
                                                   {22, raw(1) + raw(0), {1}},
                                                   {23, raw(MIN) + fx(-1), {0}},
                                                   {29, {}, raw(MIN)},
                                                   {30, {}, raw(MAX)},
                                               });
}

// Indices 1, 12 to 17, 24, 25 and 31 work on a variable.
TEST(FixedNative, Variables) {
    // One call on a fixed variable of two words, with its arguments pushed above the reference.
    struct Case {
        TInt32 index;
        Slots value;  // of the variable
        Slots more;   // arguments after the reference
        Slots after;  // the variable afterwards
    } cases[] = {
        {12, fx(1.5), fx(2), fx(3.5)}, {13, fx(1.5), fx(2), fx(-0.5)},  {14, fx(1.5), fx(2), fx(3)},
        {15, fx(3), fx(2), fx(1.5)},   {12, raw(MAX), fx(1), raw(MAX)}, {13, raw(MIN), fx(1), raw(MIN)},
        {16, fx(1.5), {}, fx(2.5)},    {17, fx(0.25), {}, fx(-0.75)},   {16, raw(MAX), {}, raw(MAX)},
        {17, raw(MIN), {}, raw(MIN)},  {31, fx(7.75), {}, fx(0)},
    };
    // Indices 12 to 15 add, subtract, multiply and divide the variable by the argument in place:
    // 1.5 + 2 = 3.5 and 3 / 2 = 1.5. 16 and 17 step it by one with saturation, and 31 sets it to
    // 0. Every case consumes all of its slots.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        NativeStack s;
        const TInt32 r = s.variable(c.value);
        s.push(r).push(c.more);
        s.call(NativeGroup::Fixed, c.index);
        EXPECT_EQ(s.state().stackTop, -1);
        EXPECT_EQ(s.words(r, 2), c.after);
    }
    NativeStack s;
    // A zero divisor in place raises the Math error like index 10 does.
    s.push(s.variable(fx(3))).push(fx(0));
    EXPECT_RUNTIME_ERROR(groupCall(NativeGroup::Fixed)(&s.state(), 15), kMath);

    // Index 1: the value replaces the reference.
    s.state().stackTop = -1;
    s.push(s.variable(fx(-2.5)));
    // Index 1 pops the reference and pushes the variable's two words, low first.
    s.call(NativeGroup::Fixed, 1);
    EXPECT_EQ(s.slots(), fx(-2.5));
}

// A decimal count of -1 selects index 25, which takes no count; any other count goes to index 24,
// pushed above the reference. Either way the stack ends with one slot, the string's cell.
std::string fixedText(TInt64 value, TInt32 decimals) {
    NativeStack s;
    s.push(s.wideVariable(value));
    if (decimals == -1) {
        s.call(NativeGroup::Fixed, 25);
    } else {
        s.push(decimals);
        s.call(NativeGroup::Fixed, 24);
    }
    EXPECT_EQ(s.state().stackTop, 0);
    return s.text(s.topWord());
}

TEST(FixedNative, Text) {
    // The cases show the rules of the text. Rounding is half away from zero (0.25 to one place is
    // "0.3", -2.125 to two is "-2.13"). A carry can reach the integer part (9.96875 becomes
    // "10.0"). The sign survives rounding to zero places (-0.5 becomes "-1"). Zero places drop the
    // point ("7"), and more places than needed pad with zeros ("0.750"). The exact form keeps at
    // least one digit ("7.0").
    struct Case {
        double value;
        TInt32 decimals;
        const char* text;
    } cases[] = {
        {1.5, 0, "2"},        {0.25, -1, "0.25"}, {0.25, 1, "0.3"},         {0.25, 2, "0.25"},
        {9.96875, 1, "10.0"}, {-0.5, 0, "-1"},    {-2.125, 2, "-2.13"},     {7, -1, "7.0"},
        {7, 0, "7"},          {0.75, 3, "0.750"}, {-0.0625, -1, "-0.0625"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fixedText(TInt64(c.value * 4294967296.0), c.decimals), c.text);
    }
    NativeStack s;
    // Only -1 has a meaning below zero for index 24; a count of -2 is refused.
    s.push({s.wideVariable(ORaw::ONE), -2});
    EXPECT_RUNTIME_ERROR(groupCall(NativeGroup::Fixed)(&s.state(), 24), ErrorHandling::InvalidArgument);
}

// With -1 decimals the whole binary fraction is written out: f / 2^32 is
// f x 5^32 / 10^32, so its digits are those of f x 5^32 on 32 places.
std::string exactText(TInt64 value) {
    // The magnitude is taken in unsigned arithmetic, so MIN has one without overflow.
    const bool negative = value < 0;
    const TUint64 magnitude = negative ? TUint64(0) - TUint64(value) : TUint64(value);
    // The low 32 bits are f, the numerator of f / 2^32. Multiplying by 5^32 stays below 10^32,
    // which fits in 128 bits.
    unsigned __int128 digits = (magnitude & 0xFFFFFFFFu);
    for (int i = 0; i < 32; ++i) digits *= 5;
    std::string fraction(32, '0');
    // Writes exactly 32 digits from the right, so leading zeros of the fraction are kept. For f =
    // 1, 5^32 = 23283064365386962890625 has 23 digits and gets 9 zeros in front.
    for (int i = 31; i >= 0; --i, digits /= 10) fraction[i] = char('0' + int(digits % 10));
    while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
    return (negative ? "-" : "") + std::to_string(magnitude >> 32) + "." + fraction;
}

TEST(FixedNative, ExactTextOfTheBinaryFraction) {
    const TInt64 third = ORaw::div(ORaw::ONE, ORaw::fromInt(3));
    // The values cover repeating binary fractions, both signs, the smallest step (1), the largest
    // pure fraction (0xFFFFFFFF, all 32 fraction bits set), two constants and a negative whole
    // number.
    for (TInt64 value : {third, -third, ORaw::div(ORaw::fromInt(22), ORaw::fromInt(7)), TInt64(1), TInt64(0xFFFFFFFF),
                         ORaw::PI, ORaw::E, ORaw::fromInt(-5)}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(fixedText(value, -1), exactText(value));
    }
    EXPECT_EQ(exactText(1), "0.00000000023283064365386962890625");
}

// Index 4 parses a string into fixed. A leading '+' may come before one '-' ("+-3.5") or another
// '+' ("++7"). Text after the number is ignored ("3.25abc"). Out-of-range values saturate. A point
// needs digits after it ("3."), and "--1", "abc" and the empty string are DataFormat errors.
TEST(FixedNative, Parsing) {
    struct Case {
        const char* text;
        Slots value;
        TInt32 error;
    } cases[] = {
        {"+-3.5", fx(-3.5), 0},
        {"3.25abc", fx(3.25), 0},
        {"++7", fx(7), 0},
        {"99999999999", raw(MAX), 0},
        {"-99999999999", raw(MIN), 0},
        {"0.5", fx(0.5), 0},
        {"3.", {}, ErrorHandling::DataFormat},
        {"abc", {}, ErrorHandling::DataFormat},
        {"--1", {}, ErrorHandling::DataFormat},
        {"", {}, ErrorHandling::DataFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NativeStack s;
        s.push(s.newString(c.text));
        if (c.error) {
            EXPECT_RUNTIME_ERROR(groupCall(NativeGroup::Fixed)(&s.state(), 4), c.error);
            continue;
        }
        s.call(NativeGroup::Fixed, 4);
        EXPECT_EQ(s.slots(), c.value);
    }
    NativeStack s;
    // A null string reference is a NullPointer error rather than a format error.
    s.push(0);
    EXPECT_RUNTIME_ERROR_MESSAGE(groupCall(NativeGroup::Fixed)(&s.state(), 4), ErrorHandling::NullPointer,
                                 "NullPointerException: NULL pointer");
}

TEST(MathNative, FunctionsAndTheirDomains) {
    MersenneTwister generator(1);
    auto math = groupCall(NativeGroup::Math, &generator);
    // Index 9 refuses every negative value, MIN included. Index 4 refuses 2 and index 5 refuses
    // -1.5. Index 11 refuses 0 and -1 and maps 1 to 0. Index 10 takes two values, gives 1 for 3
    // and 3, and refuses 1, 0 and -1 as its top argument. Index 8 refuses ±361 and index 7 refuses
    // ±0x6487F0000, the limits that AngleLimits probes.
    expectSlots(math, {
                          {9, fx(4), fx(2)},
                          {9, fx(-1), {}, kMath},
                          {9, raw(MIN), {}, kMath},
                          {4, fx(2), {}, kMath},
                          {5, fx(-1.5), {}, kMath},
                          {4, fx(0), fx(0)},
                          {11, fx(0), {}, kMath},
                          {11, fx(-1), {}, kMath},
                          {11, fx(1), fx(0)},
                          {10, fx(3) + fx(3), fx(1)},
                          {10, fx(8) + fx(1), {}, kMath},
                          {10, fx(8) + fx(0), {}, kMath},
                          {10, fx(8) + fx(-1), {}, kMath},
                          {1, fx(0), fx(0)},
                          {2, fx(0), fx(1)},
                          {6, fx(0), fx(0)},
                          {8, fx(361), {}, kMath},
                          {8, fx(-361), {}, kMath},
                          {8, fx(0), fx(0)},
                          {7, raw(0x6487F0000), {}, kMath},
                          {7, raw(-0x6487F0000), {}, kMath},
                          {12, {5, 5}, {5}},
                          {14, {0x80, 1}, {-128}},
                          {17, {0x80, 1}, {1}},
                          {15, {-3, 2}, {-3}},
                          {18, {-3, 2}, {2}},
                          {16, fx(-1) + fx(2), fx(-1)},
                          {19, fx(-1) + fx(2), fx(2)},
                          {19, raw(MIN) + raw(MAX), raw(MAX)},
                          {20, {}, raw(ORaw::E)},
                          {21, {}, raw(ORaw::PI)},
                          {22, {}, raw(1)},
                      });
}

// The degree and radian conversions at their limits.
TEST(MathNative, AngleLimits) {
    MersenneTwister generator(1);
    // Each conversion uses a fresh stack but the same generator, and returns the two result slots
    // as one 64-bit value.
    auto convert = [&](TInt32 index, TInt64 x) {
        NativeStack s;
        s.pushWide(x);
        s.call(groupCall(NativeGroup::Math, &generator), index);
        return s.topWide();
    };
    // 2 pi as a raw fixed value.
    const TInt64 twoPi = 0x6487ED511;
    // Up to 2 pi with its low 16 bits cleared, |x| is clamped to 2 pi.
    EXPECT_EQ(convert(7, 0x6487EFFFF), convert(7, twoPi));
    EXPECT_EQ(convert(7, -0x6487EFFFF), -convert(7, twoPi));
    // Index 7 goes from radians to degrees, so 2 pi gives 360. Index 8 goes the other way.
    EXPECT_NEAR(ORaw::toDouble(convert(7, twoPi)), 360.0, 1e-6);
    EXPECT_NEAR(ORaw::toDouble(convert(8, ORaw::fromInt(360))), 2 * M_PI, 1e-6);
    EXPECT_NEAR(ORaw::toDouble(convert(8, ORaw::fromInt(-360))), -2 * M_PI, 1e-6);
    EXPECT_NEAR(ORaw::toDouble(convert(8, ORaw::fromInt(180))), M_PI, 1e-6);
}

// Index 12 over the whole int range gives min + r for each output r of the
// generator, so its results can be checked against an independent MT19937
// with the same seeding (the numeric cores' fixture, made by CPython).
TEST(MathNative, RandomIntsFollowTheGenerator) {
    // Blank lines and lines starting with '#' are skipped. A seed line has its number from the
    // sixth character on, and the next line holds that seed's outputs.
    std::ifstream in(MCB_NUMERIC_DATA_DIR "/mt19937_69069.txt");
    ASSERT_TRUE(in) << "missing fixture";
    std::string line;
    int seeds = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const TUint32 seed = TUint32(std::stoul(line.substr(5)));
        ASSERT_TRUE(std::getline(in, line));
        std::istringstream values(line);
        MersenneTwister generator(seed);
        NativeStack s;
        TUint32 expected;
        // At most 700 outputs are checked per seed, fewer if the line runs out.
        for (int n = 0; n < 700 && values >> expected; ++n) {
            // Each call leaves its result, so the stack is emptied before the bounds are pushed
            // again.
            s.state().stackTop = -1;
            s.push({INT_MAX, INT_MIN});
            groupCall(NativeGroup::Math, &generator)(&s.state(), 12);
            // INT_MIN + r in two's complement is r with its top bit flipped. For example, r = 0
            // gives 0x80000000 = INT_MIN and r = 0xFFFFFFFF gives INT_MAX.
            ASSERT_EQ(s.slots(), (Slots{TInt32(expected ^ 0x80000000u)})) << "seed " << seed << " output " << n;
        }
        ++seeds;
    }
    // Guards against a fixture that holds only comments, which would otherwise pass without a
    // single check.
    EXPECT_GT(seeds, 0);
}

TEST(MathNative, RandomValuesStayInTheirRange) {
    MersenneTwister generator(2024);
    for (int n = 0; n < 200; ++n) {
        NativeStack s;
        // The larger bound is pushed first here as in the fixture test, and the result must lie
        // between -3 and 9 inclusive.
        s.push({9, -3});
        groupCall(NativeGroup::Math, &generator)(&s.state(), 12);
        EXPECT_GE(s.topWord(), -3);
        EXPECT_LE(s.topWord(), 9);
        s.state().stackTop = -1;
        // Index 13 draws a fixed value between two fixed bounds and leaves two slots.
        s.push(fx(2.5) + fx(-1));
        groupCall(NativeGroup::Math, &generator)(&s.state(), 13);
        EXPECT_EQ(s.state().stackTop, 1);
        EXPECT_GE(s.topWide(), ORaw::fromInt(-1));
        EXPECT_LE(s.topWide(), TInt64(2.5 * 4294967296.0));
        s.state().stackTop = -1;
        // The widest bounds, MIN and MAX, must still give a two-slot result and no error.
        s.push(raw(MIN) + raw(MAX));
        groupCall(NativeGroup::Math, &generator)(&s.state(), 13);
        EXPECT_EQ(s.state().stackTop, 1);
    }
}

// A call without the machine's generator (a bare machine) is refused before
// anything changes; the other Math natives do not need one.
TEST(MathNative, RandomNativesNeedTheMachinesGenerator) {
    // Without a generator, indices 12 and 13 raise UnsupportedFeature and consume nothing.
    for (const SlotCase& c : std::vector<SlotCase>{{12, {1, 9}, {}}, {13, fx(1) + fx(2), {}}}) {
        SCOPED_TRACE(describe(c));
        NativeStack s;
        s.push(c.in);
        EXPECT_RUNTIME_ERROR(groupCall(NativeGroup::Math)(&s.state(), c.index), ErrorHandling::UnsupportedFeature);
        EXPECT_EQ(s.slots(), c.in);
    }
    // A Math index that needs no generator still works on the bare family.
    expectSlots(groupCall(NativeGroup::Math), {{15, {-3, 2}, {-3}}});
}

TEST(FloatNative, ArithmeticComparisonAndText) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Index 0 converts fixed to float. 1 to 4 are the four operations, and 1 / 0 gives infinity
    // rather than an error, unlike Fixed. 5 negates. 11 to 16 compare in the order ==, !=, <, <=,
    // >, >=, so NaN is unequal to itself (11 gives 0 and 12 gives 1).
    expectSlots(groupCall(NativeGroup::Float), {
                                                   {0, fx(1.5), f(1.5f)},
                                                   {0, fx(-0.25), f(-0.25f)},
                                                   {1, f(1) + f(2), f(3)},
                                                   {2, f(1) + f(2), f(-1)},
                                                   {3, f(1.5f) + f(2), f(3)},
                                                   {4, f(1) + f(4), f(0.25f)},
                                                   {4, f(1) + f(0), f(std::numeric_limits<float>::infinity())},
                                                   {5, f(2), f(-2)},
                                                   {11, f(nan) + f(nan), {0}},
                                                   {12, f(nan) + f(nan), {1}},
                                                   {11, f(1) + f(1), {1}},
                                                   {13, f(1) + f(2), {1}},
                                                   {14, f(2) + f(2), {1}},
                                                   {15, f(2) + f(1), {1}},
                                                   {16, f(1) + f(2), {0}},
                                               });
    struct Case {
        TInt32 index;
        float value, operand, after;
    } cases[] = {{6, 1, 2, 3}, {7, 1, 2, -1}, {8, 1.5f, 2, 3}, {9, 1, 8, 0.125f}};
    // Indices 6 to 9 apply the same four operations to a one-word float variable in place: 1 / 8
    // leaves 0.125.
    for (const Case& c : cases) {
        NativeStack s;
        const TInt32 r = s.variable(f(c.value));
        s.push(r).push(f(c.operand));
        s.call(NativeGroup::Float, c.index);
        EXPECT_EQ(s.state().stackTop, -1);
        EXPECT_EQ(s.words(r, 1), f(c.after));
    }
    // Index 10 turns a float into a string; 0.1f prints as "0.1" and 1e6 in exponent form.
    for (auto [value, text] : {std::pair<float, const char*>{0.1f, "0.1"}, {1e6f, "1e+06"}, {-2.5f, "-2.5"}}) {
        NativeStack s;
        s.push(f(value));
        s.call(NativeGroup::Float, 10);
        EXPECT_EQ(s.text(s.topWord()), text);
    }
}

TEST(DoubleNative, ArithmeticComparisonVariablesAndText) {
    // Indices 2 to 5 add, subtract, multiply and divide. 6 negates. 12 to 17 compare like the
    // float family's 11 to 16, and NaN == NaN gives 0.
    expectSlots(groupCall(NativeGroup::Double), {
                                                    {2, d(1.5) + d(2), d(3.5)},
                                                    {3, d(1.5) + d(2), d(-0.5)},
                                                    {4, d(1.5) + d(2), d(3)},
                                                    {5, d(1) + d(8), d(0.125)},
                                                    {6, d(2.5), d(-2.5)},
                                                    {12, d(1) + d(1), {1}},
                                                    {13, d(1) + d(1), {0}},
                                                    {14, d(-1) + d(1), {1}},
                                                    {15, d(1) + d(1), {1}},
                                                    {16, d(1) + d(1), {0}},
                                                    {17, d(1) + d(1), {1}},
                                                    {12, d(std::nan("")) + d(std::nan("")), {0}},
                                                });
    struct Case {
        TInt32 index;
        double value;
        Slots more;
        double after;
    } cases[] = {{7, 1, d(2), 3},    {8, 1, d(2), -1},   {9, 1.5, d(2), 3}, {10, 1, d(4), 0.25},
                 {19, 1.5, {}, 2.5}, {20, 1.5, {}, 0.5}, {21, 9, {}, 0}};
    // In place, 7 to 10 apply the four operations to the variable. 19 adds one, 20 subtracts one
    // and 21 sets it to 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        NativeStack s;
        const TInt32 r = s.variable(d(c.value));
        s.push(r).push(c.more);
        s.call(NativeGroup::Double, c.index);
        EXPECT_EQ(s.state().stackTop, -1);
        EXPECT_EQ(s.words(r, 2), d(c.after));
    }
    // Both read a variable holding -2.5: index 1 pushes -2.5 and 18 pushes 2.5.
    for (auto [index, value] : {std::pair<TInt32, double>{1, -2.5}, {18, 2.5}}) {
        NativeStack s;
        s.push(s.variable(d(-2.5)));
        s.call(NativeGroup::Double, index);
        EXPECT_EQ(s.slots(), d(value));
    }
    NativeStack s;
    s.push(s.variable(d(3.14159265)));
    s.call(NativeGroup::Double, 11);
    // Index 11 prints six significant digits here: 3.14159265 becomes "3.14159".
    EXPECT_EQ(s.text(s.topWord()), "3.14159");
    // Index 22 parses with surrounding spaces and exponents accepted. Unparsable text ("x1") gives
    // 0 instead of an error, unlike the Fixed parser.
    for (auto [text, value] : {std::pair<const char*, double>{" 2.5e3 ", 2500}, {"x1", 0}, {"-0.125", -0.125}}) {
        SCOPED_TRACE(text);
        s.state().stackTop = -1;
        s.push(s.newString(text));
        s.call(NativeGroup::Double, 22);
        EXPECT_EQ(s.slots(), d(value));
    }
}

// Longs live in boxes: a, b are references to boxes, results new boxes.
TEST(LongNative, OperationsMakeNewLongsOrChangeTheFirst) {
    struct Case {
        TInt32 index;  // the new-long index; index + 8 (arithmetic) or + 5 (bitwise) works in place
        // a is pushed below b. Results wrap in 64 bits: LLONG_MAX + 1 is LLONG_MIN, 2^32 × 2^32 is
        // 0, and LLONG_MIN / -1 is LLONG_MIN. Division truncates (-7 / 2 = -3) and the remainder
        // takes the dividend's sign (-1). Shifts by 64 give 0, or -1 for a negative value shifted
        // right. A count of 0x100000003 shifts by 3.
        TInt64 a, b, result;
    } cases[] = {
        {5, 7, 2, 9},
        {6, 7, 2, 5},
        {7, 7, 2, 14},
        {8, 7, 2, 3},
        {8, -7, 2, -3},
        {9, -7, 2, -1},
        {8, LLONG_MIN, -1, LLONG_MIN},
        {9, LLONG_MIN, -1, 0},
        {5, LLONG_MAX, 1, LLONG_MIN},
        {7, 0x100000000LL, 0x100000000LL, 0},
        {24, 6, 3, 2},
        {25, 6, 3, 7},
        {26, 6, 3, 5},
        {27, 1, 63, LLONG_MIN},
        {27, 1, 64, 0},
        {27, 1, 0x100000003LL, 8},
        {28, -8, 2, -2},
        {28, -8, 64, -1},
        {28, 8, 64, 0},
    };
    for (const Case& c : cases) {
        for (bool inPlace : {false, true}) {
            // The arithmetic indices 5 to 9 have in-place forms 13 to 17, and the bitwise 24 to 28
            // have 29 to 33; for example, 24 maps to 29.
            const TInt32 index = inPlace ? c.index + (c.index < 24 ? 8 : 5) : c.index;
            SCOPED_TRACE(index);
            NativeStack s;
            const TInt32 a = s.wideVariable(c.a), b = s.wideVariable(c.b);
            s.push({a, b});
            s.call(longNative, index);
            // b is never written, in either form.
            EXPECT_EQ(s.wideAt(b), c.b);
            if (inPlace) {
                EXPECT_EQ(s.state().stackTop, -1);
                EXPECT_EQ(s.wideAt(a), c.result);
            } else {
                // The new form leaves one slot, a fresh box of plain words; a keeps its value.
                ASSERT_EQ(s.state().stackTop, 0);
                const TInt32 box = s.topWord();
                EXPECT_NE(box, a);
                EXPECT_NE(box, b);
                EXPECT_EQ(HeapEntry::ofReference(box)->gcCode, GC_CODE_WORDS);
                EXPECT_EQ(s.wideAt(box), c.result);
                EXPECT_EQ(s.wideAt(a), c.a);
            }
        }
    }
}

TEST(LongNative, DivisionByZeroIsAnError) {
    // 8 and 9 are the new-long division and remainder, and 16 and 17 their in-place forms. Each
    // refuses a zero divisor and leaves a unchanged.
    for (TInt32 index : {8, 9, 16, 17}) {
        SCOPED_TRACE(index);
        NativeStack s;
        const TInt32 a = s.wideVariable(5);
        s.push({a, s.wideVariable(0)});
        EXPECT_RUNTIME_ERROR_MESSAGE(longNative(&s.state(), index), ErrorHandling::DivisionByZero,
                                     "DivisionByZeroException: Division by zero.");
        EXPECT_EQ(s.wideAt(a), 5);
    }
}

// 18-23 write the result into b's slot and lower the top by one only.
TEST(LongNative, ComparisonsLeaveTheirResultAboveTheTop) {
    struct Case {
        TInt32 index;
        TInt64 a, b;
        TInt32 result;
    } cases[] = {
        {18, 3, 3, 1}, {18, 3, 4, 0}, {19, -1, 0, 1}, {19, 0, 0, 0},
        {20, 0, 0, 1}, {21, 1, 0, 1}, {22, 1, 0, 1},  {22, LLONG_MIN, LLONG_MAX, 0},
        {23, 5, 5, 1}, {23, 4, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The result is written to stack[1], one past the new top of 0, while a remains in slot 0.
        // A caller reads it there before anything else is pushed.
        NativeStack s;
        const TInt32 a = s.wideVariable(c.a);
        s.push({a, s.wideVariable(c.b)});
        s.call(longNative, c.index);
        EXPECT_EQ(s.state().stackTop, 0);
        EXPECT_EQ(s.state().stack[0], a);
        EXPECT_EQ(s.state().stack[1], c.result);
    }
}

TEST(LongNative, SingleArgumentIndices) {
    NativeStack s;
    const TInt32 a = s.wideVariable(-42);
    const TInt32 b = s.wideVariable(7);

    // Index 10 reads the box in slot 0, keeps it there, and overwrites the slot above (the 99)
    // with a new box holding 42, so the top becomes 1.
    s.push({a, 99});  // 10: the slot above becomes a new long -a
    s.call(longNative, 10);
    ASSERT_EQ(s.state().stackTop, 1);
    EXPECT_EQ(s.state().stack[0], a);
    EXPECT_EQ(s.wideAt(s.topWord()), 42);

    s.state().stackTop = -1;
    s.push(a);
    s.call(longNative, 34);
    EXPECT_EQ(s.text(s.topWord()), "-42");

    s.state().stackTop = -1;
    s.push(s.wideVariable(0x123456789LL));
    // Index 37 keeps the low word: 0x123456789 gives 0x23456789.
    s.call(longNative, 37);
    EXPECT_EQ(s.slots(), (Slots{0x23456789}));

    s.state().stackTop = -1;
    s.push(-5);
    // Index 38 makes a new box from an int, sign-extended, so -5 stays -5.
    s.call(longNative, 38);
    EXPECT_EQ(s.wideAt(s.topWord()), -5);

    s.state().stackTop = -1;
    s.push({a, b});
    // Index 2 copies b's value into a and consumes both references. After that, 11 adds one (8),
    // 12 subtracts one (twice, giving 6) and 1 clears the box to 0, each consuming its reference.
    s.call(longNative, 2);
    EXPECT_EQ(s.wideAt(a), 7);
    s.push(a);
    s.call(longNative, 11);
    EXPECT_EQ(s.wideAt(a), 8);
    s.push(a);
    s.call(longNative, 12);
    s.push(a);
    s.call(longNative, 12);
    EXPECT_EQ(s.wideAt(a), 6);
    s.push(a);
    s.call(longNative, 1);
    EXPECT_EQ(s.wideAt(a), 0);
    EXPECT_EQ(s.state().stackTop, -1);

    // Indices 35 and 36 neither consume nor change the two slots.
    s.push({1, 2});  // 35 and 36 change nothing
    s.call(longNative, 35);
    s.call(longNative, 36);
    EXPECT_EQ(s.slots(), (Slots{1, 2}));

    s.state().stackTop = -1;
    // A null reference as a is refused with NullPointer before any new box is made.
    s.push({0, b});
    EXPECT_RUNTIME_ERROR_MESSAGE(longNative(&s.state(), 5), ErrorHandling::NullPointer,
                                 "NullPointerException: NULL pointer");
}

TEST(NumberAndCharNatives, Slots) {
    // Number index 1 keeps the low byte as unsigned (0x80 gives 128 and 0x1FF gives 1). Index 2 is
    // the magnitude, with INT_MIN saturated to INT_MAX.
    expectSlots(groupCall(NativeGroup::Number), {
                                                    {1, {0x80}, {128}},
                                                    {1, {0x1FF}, {1}},
                                                    {1, {5}, {5}},
                                                    {2, {INT_MIN}, {INT_MAX}},
                                                    {2, {-5}, {5}},
                                                });
    // Char indices 1 and 2 take two slots and leave one: 'A' with 99 below it gives 'a'. Index 3
    // lower-cases and 4 upper-cases the low 16 bits, so 0x10000 + 'q' gives 'Q', and 0xE9 gives
    // 0xC9. Indices 5 to 7 test for a letter, a digit and a space. 9 keeps the low 16 bits (-1
    // gives 0xFFFF).
    expectSlots(groupCall(NativeGroup::Char), {
                                                  {1, {99, 'A'}, {'a'}},
                                                  {2, {99, 'a'}, {'A'}},
                                                  {3, {'Q'}, {'q'}},
                                                  {4, {0x10000 + 'q'}, {'Q'}},
                                                  {4, {0xE9}, {0xC9}},
                                                  {5, {'x'}, {1}},
                                                  {5, {'7'}, {0}},
                                                  {6, {'7'}, {1}},
                                                  {7, {' '}, {1}},
                                                  {7, {'x'}, {0}},
                                                  {9, {0x12345}, {0x2345}},
                                                  {9, {-1}, {0xFFFF}},
                                              });
    struct Case {
        NativeFamilyCall family;
        Slots in;
        const char* text;
    } cases[] = {
        {[](VMState* s, TInt32) { return groupCall(NativeGroup::Number)(s, 3); }, {255, 16}, "ff"},
        {[](VMState* s, TInt32) { return groupCall(NativeGroup::Number)(s, 3); },
         {-1, 2},
         "11111111111111111111111111111111"},
        {[](VMState* s, TInt32) { return groupCall(NativeGroup::Number)(s, 3); }, {35, 36}, "z"},
        {[](VMState* s, TInt32) { return groupCall(NativeGroup::Number)(s, 3); }, {5, 37}, ""},
        {[](VMState* s, TInt32) { return groupCall(NativeGroup::Number)(s, 3); }, {5, 1}, ""},
        {[](VMState* s, TInt32) { return groupCall(NativeGroup::Char)(s, 8); }, {0x10000 + 'A'}, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NativeStack s;
        s.push(c.in);
        s.call(c.family, 0);
        // Every case leaves exactly one slot, the result string's cell.
        ASSERT_EQ(s.state().stackTop, 0);
        EXPECT_EQ(s.text(s.topWord()), c.text);
    }
}

}  // namespace
