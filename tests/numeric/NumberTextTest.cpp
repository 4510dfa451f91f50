/*
 * Checks number-to-text and text-to-number conversion, byte and int absolute values, and the
 * UTF-16 character helpers. The formatting expectations follow six-significant-digit %g style:
 * fixed notation for mid-range values, exponent form once the decimal exponent reaches 6 or drops
 * below -4, and no trailing zeros. Parsing returns 0.0 for any text that is not a whole number
 * after trimming, and the character helpers work on the low 16 bits of their int arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "CharFunctions.h"
#include "NumberFunctions.h"
#include "NumberText.h"

namespace {

TEST(NumberText, Float) {
    // Six significant digits hide float representation error, so 0.1f prints as 0.1 and 1234567
    // rounds to 1.23457e+06.
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0"},
        {-0.0f, "0"},  // Qt drops the sign of zero
        {1.5f, "1.5"},
        {0.1f, "0.1"},
        {-2.25f, "-2.25"},
        {123456.0f, "123456"},
        {1234567.0f, "1.23457e+06"},
        {1e6f, "1e+06"},
        {0.0001f, "0.0001"},
        {0.00001f, "1e-05"},
        {3.14159265f, "3.14159"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberText::fromFloat(c.value).toUtf8String(), c.text);
}

TEST(NumberText, Double) {
    // Doubles follow the same six-digit rule as floats, so 2/3 rounds to 0.666667 and pi to
    // 3.14159.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {M_PI, "3.14159"},
        {123456.0, "123456"},
        {1234567.0, "1.23457e+06"},
        {1e100, "1e+100"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {2.0 / 3.0, "0.666667"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberText::fromDouble(c.value).toUtf8String(), c.text);
}

TEST(NumberText, ParseDouble) {
    // Surrounding spaces, a leading + and a bare fraction are accepted, but a failure gives 0.0,
    // which cannot be told apart from parsing "0".
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"3.5", 3.5}, {"  -2.5e2  ", -250.0}, {"+7", 7.0},    {".5", 0.5}, {"1e-3", 0.001},
        {"", 0.0},    {"abc", 0.0},           {"12abc", 0.0},  // trailing text: not a number
        {"1,5", 0.0},                                          // no locale: the comma is not a decimal point
    };
    for (const Case& c : cases) EXPECT_EQ(NumberText::toDouble(OString(c.text)), c.value) << c.text;
}

TEST(NumberFunctions, AbsoluteValues) {
    struct Case {
        // absByte first reads the low 8 bits as a signed byte: 0xFF is -1 giving 1, 0x180 is -128
        // giving 128, and INT_MIN's low byte is 0. absInt of INT_MIN yields INT_MAX rather than
        // wrapping.
        TInt32 in, byteAbs, intAbs;
    } cases[] = {
        {0, 0, 0},
        {5, 5, 5},
        {-5, 5, 5},
        {0xFF, 1, 255},     // the byte is -1
        {0x180, 128, 384},  // the byte is -128
        {0x17F, 127, 383},
        {-2147483647 - 1, 0, 2147483647},
        {-2147483647, 1, 2147483647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberFunctions::absByte(c.in), c.byteAbs) << c.in;
        EXPECT_EQ(NumberFunctions::absInt(c.in), c.intAbs) << c.in;
    }
}

TEST(CharFunctions, CaseAndClasses) {
    EXPECT_EQ(CharFunctions::toLower('A'), 'a');
    EXPECT_EQ(CharFunctions::toUpper('a'), 'A');
    EXPECT_EQ(CharFunctions::toUpper(0x10000 + 'a'), 'A');  // only the low 16 bits count
    EXPECT_EQ(CharFunctions::toLower(0x00C4), 0x00E4);      // A with diaeresis
    EXPECT_EQ(CharFunctions::toUpper(0x03B1), 0x0391);      // Greek alpha
    EXPECT_EQ(CharFunctions::toLower('1'), '1');
    // Classification is Unicode-aware, so accented letters, Arabic-Indic digits and the no-break
    // space 0x00A0 all count.
    EXPECT_TRUE(CharFunctions::isLetter(0x00E9));
    EXPECT_FALSE(CharFunctions::isLetter('3'));
    EXPECT_TRUE(CharFunctions::isDigit('7'));
    EXPECT_TRUE(CharFunctions::isDigit(0x0663));  // Arabic-Indic three
    EXPECT_FALSE(CharFunctions::isDigit('x'));
    EXPECT_TRUE(CharFunctions::isSpace(' '));
    EXPECT_TRUE(CharFunctions::isSpace('\t'));
    EXPECT_TRUE(CharFunctions::isSpace(0x00A0));
    EXPECT_FALSE(CharFunctions::isSpace('_'));
    // fromInt keeps the low 16 bits, so 0x12345 becomes 0x2345 and -1 becomes 0xFFFF.
    EXPECT_EQ(CharFunctions::fromInt(0x12345), 0x2345);
    EXPECT_EQ(CharFunctions::fromInt(-1), 0xFFFF);
    // A code point above 0xFFFF is cut to its low 16 bits rather than split into a surrogate pair,
    // so the text has one unit.
    OString single = CharFunctions::toText(0x10000 + 0x20AC);
    ASSERT_EQ(single.length(), 1);
    EXPECT_EQ(single.charAt(0), 0x20AC);
}

}  // namespace
