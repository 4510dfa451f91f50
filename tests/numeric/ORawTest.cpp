/*
 * Tests the ORaw helpers, which treat a TInt64 as a signed 32.32 fixed-point value: the high word
 * is the integer part and the low word counts units of 2^-32, so ONE is 2^32, MIN is -2^63 and MAX
 * is 2^63-1. Table-driven cases cover conversions to and from double and float, saturating
 * arithmetic, rounding, pow, parsing and decimal text. Each case is checked through the public
 * functions only. Two fixture files, read from MCB_TEST_DATA_DIR, add many more expected texts and
 * parses. A 128-bit check produces exact decimal expansions independently of ORaw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "ErrorAssertions.h"
#include "ORaw.h"

namespace {

using ORaw::MAX;
using ORaw::MIN;
using ORaw::ONE;

// HALF is raw 2^31, the top bit of the fraction word, and QUARTER is raw 2^30; later tables build
// their values from these.
constexpr TInt64 HALF = ONE / 2;
constexpr TInt64 QUARTER = ONE / 4;

// Used only for the 99.996 text case; it therefore truncates toward zero as the FromDouble table
// shows.
TInt64 fixed(double d) {
    return ORaw::fromDouble(d);
}

// Converts the OString result to std::string, so EXPECT_EQ can compare it with literals and print
// it on failure.
std::string text(TInt64 x, TInt32 decimals) {
    return ORaw::toText(x, decimals).toUtf8String();
}

TEST(ORaw, WordsOfAValue) {
    TInt64 five = ORaw::fromInt(5);
    EXPECT_EQ(ORaw::lowWord(five), 0u);
    EXPECT_EQ(ORaw::highWord(five), 5u);
    // -0.5 is stored as -1 + 0.5 in two's complement: high word 0xFFFFFFFF (integer part -1) and
    // low word 0x80000000 (fraction +0.5), which fromWords rebuilds.
    TInt64 minusHalf = -HALF;
    EXPECT_EQ(ORaw::lowWord(minusHalf), 0x80000000u);
    EXPECT_EQ(ORaw::highWord(minusHalf), 0xFFFFFFFFu);
    EXPECT_EQ(ORaw::fromWords(0x80000000u, 0xFFFFFFFFu), minusHalf);
    EXPECT_EQ(ORaw::fromInt(-128), TInt64(-128) * ONE);
    // -2^31 shifted into the high word is exactly -2^63, so the smallest integer fits without
    // saturating.
    EXPECT_EQ(ORaw::fromInt(-2147483647 - 1), MIN);
}

TEST(ORaw, FromDouble) {
    struct Case {
        double in;
        TInt64 out;
    } cases[] = {
        {0.0, 0},
        {1.5, ONE + HALF},
        {-2.25, -2 * ONE - QUARTER},
        {1e-10, 0},                       // below 2^-32: truncated to 0
        {-1e-10, 0},                      // truncated toward zero, not down
        {std::ldexp(1.0, -32) * 3.9, 3},  // truncation, not rounding
        {-std::ldexp(1.0, -32) * 3.9, -3},
        {2147483647.5, 0x7FFFFFFF80000000},
        {2147483648.0, MAX},
        {-2147483648.0, MIN},
        {-2147483647.0, -2147483647 * ONE},
        {1e300, MAX},
        {-1e300, MIN},
        {HUGE_VAL, MAX},
        {-HUGE_VAL, MIN},
    };
    // Streaming c.in makes a failing case name the double that produced it.
    for (const Case& c : cases) EXPECT_EQ(ORaw::fromDouble(c.in), c.out) << c.in;
    // NaN has no direction to saturate in, so it raises a Math error instead of clamping to MAX or
    // MIN.
    EXPECT_RUNTIME_ERROR(ORaw::fromDouble(std::nan("")), ErrorHandling::Math);
    EXPECT_EQ(ORaw::toDouble(-3 * ONE - QUARTER), -3.25);
    // Raw 1 is the smallest step, 2^-32.
    EXPECT_EQ(ORaw::toDouble(1), std::ldexp(1.0, -32));
}

TEST(ORaw, ToFloatRoundsOnce) {
    EXPECT_EQ(ORaw::toFloat(ONE + HALF), 1.5f);
    EXPECT_EQ(ORaw::toFloat(-QUARTER), -0.25f);
    // MAX is 2^31 - 2^-32, which has more bits than a float holds, so it rounds up to 2^31.
    EXPECT_EQ(ORaw::toFloat(MAX), 2147483648.0f);
    // 1 + 2^-24 + 2^-32 lies just above the midpoint between two floats: a
    // detour through double would round to the midpoint first, then to even.
    TInt64 justAboveMidpoint = ONE + (ONE >> 24) + 1;
    EXPECT_EQ(ORaw::toFloat(justAboveMidpoint), 1.0f + std::ldexp(1.0f, -23));
}

// The sums and differences saturate to MAX or MIN; without overflow they are exact. For example,
// MAX + MIN is 2^63-1 - 2^63 = -1 raw, one step below zero.
TEST(ORaw, AdditionAndSubtractionSaturateInBothDirections) {
    struct Case {
        TInt64 x, y, sum, difference;
    } cases[] = {
        {ONE, HALF, ONE + HALF, HALF},
        {-ONE, HALF, -HALF, -ONE - HALF},
        {MAX, ONE, MAX, MAX - ONE},
        {MAX, 1, MAX, MAX - 1},
        {MIN, -ONE, MIN, MIN + ONE},
        {MIN, MIN, MIN, 0},
        {MAX, MAX, MAX, 0},
        {MIN, ONE, MIN + ONE, MIN},           // MIN - 1
        {-2 * ONE, MAX, MAX - 2 * ONE, MIN},  // negative minus positive overflows down
        {0, MIN, MIN, MAX},                   // 0 - MIN
        {ONE, MIN, MIN + ONE, MAX},
        {-ONE, MIN, MIN, MAX - ONE + 1},  // -1 - MIN = MAX - 1 + 2^-32
        {MAX, MIN, -1, MAX},
        {MIN, MAX, -1, MIN},
    };
    // Each sum is checked in both orders, while the difference is checked in one. apply must agree
    // with add and sub for the same operands.
    for (const Case& c : cases) {
        EXPECT_EQ(ORaw::add(c.x, c.y), c.sum) << c.x << " + " << c.y;
        EXPECT_EQ(ORaw::add(c.y, c.x), c.sum) << c.y << " + " << c.x;
        EXPECT_EQ(ORaw::sub(c.x, c.y), c.difference) << c.x << " - " << c.y;
        EXPECT_EQ(ORaw::apply(ORaw::Operation::Add, c.x, c.y), c.sum);
        EXPECT_EQ(ORaw::apply(ORaw::Operation::Subtract, c.x, c.y), c.difference);
    }
}

TEST(ORaw, Multiplication) {
    struct Case {
        TInt64 x, y, product;
    } cases[] = {
        {2 * ONE, 3 * ONE, 6 * ONE},
        {-2 * ONE, 3 * ONE, -6 * ONE},
        {-2 * ONE, -HALF, ONE},
        {HALF, HALF, QUARTER},
        {1, 1, 0},     // 2^-64: the middle bits drop it
        {-1, 1, 0},    // truncated toward zero on the magnitude
        {3, HALF, 1},  // 1.5 x 2^-32 truncates to 2^-32
        {-3, HALF, -1},
        {65536 * ONE, 32768 * ONE, MAX},  // exactly 2^31: does not fit
        {65536 * ONE, -32768 * ONE, MIN},
        {46341 * ONE, 46341 * ONE, MAX},  // 2147488281
        {46340 * ONE, 46340 * ONE, 2147395600 * ONE},
        {MAX, ONE, MAX},
        {MAX, 0, 0},
        {MAX, -ONE, -MAX},
        {MIN, ONE, -MAX},  // MIN counts as the magnitude of MAX
        {MIN, -ONE, MAX},
        {MIN, MIN, MAX},
        {MIN, 2 * ONE, MIN},
        {MAX, HALF, MAX / 2},
    };
    // Worked example: 46341^2 = 2147488281 exceeds 2^31-1 and saturates, while 46340^2 =
    // 2147395600 fits exactly. Each product is checked in both operand orders.
    for (const Case& c : cases) {
        EXPECT_EQ(ORaw::mul(c.x, c.y), c.product) << c.x << " * " << c.y;
        EXPECT_EQ(ORaw::mul(c.y, c.x), c.product) << c.y << " * " << c.x;
    }
}

// Quotients are truncated toward zero: 2^32 / 3 = 1431655765.33 gives 0x55555555 raw. Results too
// large in either sign saturate.
TEST(ORaw, Division) {
    struct Case {
        TInt64 x, y, quotient;
    } cases[] = {
        {ONE, 2 * ONE, HALF},
        {-ONE, 4 * ONE, -QUARTER},
        {ONE, 3 * ONE, 0x55555555},
        {-ONE, 3 * ONE, -0x55555555},  // truncated toward zero
        {MAX, HALF, MAX},
        {MIN, HALF, MIN},
        {ONE, 1, MAX},  // 2^32 does not fit
        {-ONE, 1, MIN},
        {MIN, MIN, ONE},
        {0, MIN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ORaw::div(c.x, c.y), c.quotient) << c.x << " / " << c.y;
    // A zero divisor raises a Math error, both directly and through apply, even when the dividend
    // is also zero.
    EXPECT_RUNTIME_ERROR(ORaw::div(ONE, 0), ErrorHandling::Math);
    EXPECT_RUNTIME_ERROR(ORaw::apply(ORaw::Operation::Divide, 0, 0), ErrorHandling::Math);
    // Worked example: 2 x 0.5 is exactly ONE.
    EXPECT_EQ(ORaw::apply(ORaw::Operation::Multiply, 2 * ONE, HALF), ONE);
}

TEST(ORaw, AbsoluteValueAndNegation) {
    struct Case {
        TInt64 x, abs, neg;
    } cases[] = {
        {0, 0, 0},       {ONE, ONE, -ONE},    {-HALF, HALF, HALF},         {MAX, MAX, MIN},
        {MIN, MAX, MAX}, {MIN + 1, MAX, MAX}, {MAX - 1, MAX - 1, MIN + 2},
    };
    // MIN has no positive counterpart, so both abs(MIN) and neg(MIN) give MAX, matching the case
    // where MIN times -ONE gives MAX.
    for (const Case& c : cases) {
        EXPECT_EQ(ORaw::abs(c.x), c.abs) << c.x;
        EXPECT_EQ(ORaw::neg(c.x), c.neg) << c.x;
    }
}

// round breaks ties away from zero (2.5 gives 3, -2.5 gives -3); one raw step below a tie rounds
// toward the nearer integer. ceil and floor go toward plus and minus infinity. Results are TInt32
// clamped to the int range, so MIN + HALF (-2147483647.5) rounds to -2147483648.
TEST(ORaw, RoundingCeilingAndFloor) {
    struct Case {
        TInt64 x;
        TInt32 round, ceil, floor;
    } cases[] = {
        {0, 0, 0, 0},
        {2 * ONE + HALF, 3, 3, 2},
        {-2 * ONE - HALF, -3, -2, -3},
        {2 * ONE + QUARTER, 2, 3, 2},
        {-2 * ONE - QUARTER, -2, -2, -3},
        {2 * ONE + HALF - 1, 2, 3, 2},
        {-2 * ONE - HALF + 1, -2, -2, -3},
        {5 * ONE, 5, 5, 5},
        {-5 * ONE, -5, -5, -5},
        {1, 0, 1, 0},
        {-1, 0, 0, -1},
        {MAX, 2147483647, 2147483647, 2147483647},
        {MIN, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1},
        {MAX - HALF + 1, 2147483647, 2147483647, 2147483647},  // 2147483647.5 would round up past the int range
        {MIN + HALF, -2147483647 - 1, -2147483647, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ORaw::round(c.x), c.round) << c.x;
        EXPECT_EQ(ORaw::ceil(c.x), c.ceil) << c.x;
        EXPECT_EQ(ORaw::floor(c.x), c.floor) << c.x;
    }
}

// Any base to the power zero is ONE, including 0 and MIN. A negative base with an integral
// exponent takes its sign from the exponent's parity (-2^3 = -8, -2^-1 = -0.5). Results out of
// range saturate, and results too small for 2^-32 become 0.
TEST(ORaw, Pow) {
    struct Case {
        TInt64 x, y, result;
    } cases[] = {
        {0, 0, ONE},
        {MIN, 0, ONE},
        {-2 * ONE, 0, ONE},
        {0, 5 * ONE, 0},
        {0, HALF, 0},
        {2 * ONE, 10 * ONE, 1024 * ONE},
        {2 * ONE, -ONE, HALF},
        {2 * ONE, -2 * ONE, QUARTER},
        {4 * ONE, HALF, 2 * ONE},
        {-2 * ONE, 3 * ONE, -8 * ONE},
        {-2 * ONE, 2 * ONE, 4 * ONE},
        {-2 * ONE, -ONE, -HALF},
        {-2 * ONE, -2 * ONE, QUARTER},
        {10 * ONE, 10 * ONE, MAX},  // saturates
        {-10 * ONE, 11 * ONE, MIN},
        {-10 * ONE, 10 * ONE, MAX},
        {10 * ONE, MAX, MAX},  // the double result is infinite
        {-10 * ONE, MIN, 0},
        {10 * ONE, MIN, 0},  // infinite before the reciprocal: 0
        {HALF, MAX, 0},
        {HALF, MIN, MAX},  // 0.5^-huge: the reciprocal saturates
    };
    for (const Case& c : cases) EXPECT_EQ(ORaw::pow(c.x, c.y), c.result) << c.x << " ^ " << c.y;

    // Domain errors: zero to any negative power, even raw -1 (the tiniest negative), and a
    // negative base with a non-integral exponent such as 2^-32 or 1.5.
    TInt64 domainErrors[][2] = {
        {0, -ONE}, {0, -1}, {-ONE, HALF}, {-2 * ONE, 1}, {MIN, ONE + HALF},
    };
    for (auto& c : domainErrors) EXPECT_RUNTIME_ERROR(ORaw::pow(c[0], c[1]), ErrorHandling::Math);
}

// Any run of '+' may be followed by at most one '-' before the digits. Parsing stops at the first
// character that cannot continue the number. The fraction rounds to nearest, with exact halves
// going up; "0.000000000116415321826934814453125" is 2^-33, half a step.
TEST(ORaw, Parse) {
    struct Case {
        const char* text;
        TInt64 value;
    } cases[] = {
        {"3.5", 3 * ONE + HALF},
        {"+-3.5", -3 * ONE - HALF},
        {"+++7", 7 * ONE},
        {"-0.25", -QUARTER},
        {"12abc", 12 * ONE},  // the rest is ignored
        {"1.5.7", ONE + HALF},
        {"007.50", 7 * ONE + HALF},
        {"2147483647", 2147483647 * ONE},
        {"2147483648", MAX},  // integer part too big: at once
        {"-2147483648", MIN},
        {"99999999999.", MAX},  // ... before the point is looked at
        {"-0", 0},
        {"0.1", 0x1999999A},                         // nearest, not truncated
        {"0.00000000011641532182693481445312", 0},   // just below half of 2^-32
        {"0.000000000116415321826934814453125", 1},  // exactly half: rounds up
        {"0.99999999999", ONE},                      // rounding carries into the integer part
        {"2147483647.99999999999", MAX},             // ... and saturates
        {"-2147483647.99999999999", MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(ORaw::parse(OString(c.text)), c.value) << c.text;

    // Each of these texts raises a DataFormat error: no leading digit (".5", " 3"), a point with
    // no digit after it ("3.", "3.x"), doubled or reversed signs, or a sign with no digits.
    const char* malformed[] = {"", "abc", "3.", "-", "+", "--3", "-+3", ".5", " 3", "3.x", "+-", "-."};
    for (const char* text : malformed) {
        SCOPED_TRACE(text);
        EXPECT_RUNTIME_ERROR(ORaw::parse(OString(text)), ErrorHandling::DataFormat);
    }
}

// decimals 0 prints no point, and a positive count rounds half away from zero (0.25 gives "0.3",
// -0.25 gives "-0.3") and may carry through nines ("10.00"). -1 prints the exact expansion with at
// least one digit after the point. The sign survives a zero result ("-0"). Text is not clamped to
// the int range, so MAX rounds to "2147483648".
TEST(ORaw, Text) {
    struct Case {
        TInt64 x;
        TInt32 decimals;
        const char* text;
    } cases[] = {
        {ONE + HALF, 0, "2"},
        {QUARTER, -1, "0.25"},
        {QUARTER, 1, "0.3"},
        {QUARTER, 2, "0.25"},
        {QUARTER, 0, "0"},
        {HALF, 0, "1"},
        {-ONE - HALF, 0, "-2"},
        {-QUARTER, 1, "-0.3"},
        {-QUARTER, 0, "-0"},
        {0, -1, "0.0"},
        {0, 0, "0"},
        {0, 3, "0.000"},
        {7 * ONE, -1, "7.0"},
        {ONE / 3, -1, "0.33333333325572311878204345703125"},
        {1, -1, "0.00000000023283064365386962890625"},
        {9 * ONE + ONE - 1, 2, "10.00"},  // carry through nines
        {9 * ONE + ONE - 1, 9, "10.000000000"},
        {fixed(99.996), 2, "100.00"},
        {ONE - 1, 0, "1"},
        {MAX, 0, "2147483648"},
        {MAX, 3, "2147483648.000"},
        {MAX, -1, "2147483647.99999999976716935634613037109375"},
        {MIN, -1, "-2147483648.0"},
        {MIN, 2, "-2147483648.00"},
        {HALF, 35, "0.50000000000000000000000000000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.x, c.decimals), c.text) << c.x << " with " << c.decimals;
    // Any decimals below -1 are refused as InvalidArgument, including the most negative TInt32.
    EXPECT_RUNTIME_ERROR(ORaw::toText(ONE, -2), ErrorHandling::InvalidArgument);
    EXPECT_RUNTIME_ERROR(ORaw::toText(ONE, -2147483647 - 1), ErrorHandling::InvalidArgument);
    // Far more decimals than any string can hold: a clear error, not a crash.
    EXPECT_RUNTIME_ERROR(ORaw::toText(ONE, 2147483647), ErrorHandling::InvalidArgument);
}

// Texts computed with exact rational arithmetic (data/make_expected.py).
TEST(ORaw, TextMatchesExactRationalArithmetic) {
    // MCB_TEST_DATA_DIR is joined to the file name by string-literal concatenation, so it must
    // expand to a string literal.
    std::ifstream in(MCB_TEST_DATA_DIR "/fixed_text.txt");
    ASSERT_TRUE(in) << "missing fixture";
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with '#' are skipped, so the fixture can carry notes.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        TInt64 raw;
        TInt32 decimals;
        std::string expected;
        // Each line holds a raw integer, a decimals count and the expected text, separated by
        // whitespace; the text therefore cannot contain spaces.
        ASSERT_TRUE(fields >> raw >> decimals >> expected) << line;
        EXPECT_EQ(text(raw, decimals), expected) << raw << " with " << decimals;
        ++checked;
    }
    // Requiring at least one checked line stops a file with only comments from passing vacuously.
    EXPECT_GT(checked, 0);
}

TEST(ORaw, ParseMatchesExactRationalArithmetic) {
    std::ifstream in(MCB_TEST_DATA_DIR "/fixed_parse.txt");
    ASSERT_TRUE(in) << "missing fixture";
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string source;
        TInt64 expected;
        // The source is read as one whitespace-free token, so inputs with spaces (such as " 3")
        // cannot come from this file.
        ASSERT_TRUE(fields >> source >> expected) << line;
        EXPECT_EQ(ORaw::parse(OString(source.c_str())), expected) << source;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// The decimal expansion of f / 2^32 is f x 5^32 / 10^32: the digits of that
// 128-bit product, an independent way to the same text.
TEST(ORaw, MinusOneDecimalsGivesTheExactExpansion) {
    // 5^32 x 2^32 = 10^32, so 5^32 times any 32-bit fraction is below 10^32. It always fits in 32
    // decimal digits and in unsigned __int128.
    unsigned __int128 fivePow32 = 1;
    for (int i = 0; i < 32; ++i) fivePow32 *= 5;
    TUint32 fraction = 0x9E3779B9u;
    for (int i = 0; i < 2000; ++i) {
        // TUint32 arithmetic wraps modulo 2^32, giving 2000 pseudo-random fractions in a
        // repeatable sequence.
        fraction = fraction * 1664525u + 1013904223u;
        unsigned __int128 scaled = fivePow32 * fraction;
        std::string digits(32, '0');
        // Digits are filled from the right while leading zeros are kept, so the string lines up
        // with the places after the point.
        for (int d = 31; d >= 0; --d, scaled /= 10) digits[d] = char('0' + int(scaled % 10));
        // Trailing zeros are dropped; when all 32 digits are zero, find_last_not_of gives npos,
        // npos + 1 wraps to 0 and the whole string is erased, which the next line turns into "0".
        digits.erase(digits.find_last_not_of('0') + 1);
        if (digits.empty()) digits = "0";
        // The integer part 42 is placed in the high word, so the check also confirms that the
        // fraction digits do not depend on it.
        EXPECT_EQ(text(TInt64(42) * ONE + fraction, -1), "42." + digits) << fraction;
    }
}

}  // namespace
