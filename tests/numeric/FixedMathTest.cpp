/*
 * Checks the fixed-point math functions, the degree and radian converters and the random helpers
 * against double-precision results, exact raw values and a reference Mersenne Twister fixture.
 * Values are 64-bit raw integers in ORaw's fixed format, and the raw expectations for randomFixed
 * only hold if ONE is 2^32, so one raw unit is 2^-32. The random tests pair the generator under
 * test with a second generator on the same seed. That works because each randomInt and randomFixed
 * call here consumes exactly one next() output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ErrorAssertions.h"
#include "FixedMath.h"

namespace {

using ORaw::MAX;
using ORaw::MIN;
using ORaw::ONE;

constexpr TInt64 HALF = ONE / 2;

// Shorthand for ORaw::fromDouble, used where a test starts from a double rather than from raw
// units.
TInt64 fixed(double d) {
    return ORaw::fromDouble(d);
}

// Within a few units of 2^-32 of the double-precision result.
void expectNear(TInt64 actual, double expected, double tolerance = 4e-9) {
    // The tolerance applies after conversion to double, so it is in real units, not raw units.
    EXPECT_NEAR(ORaw::toDouble(actual), expected, tolerance);
}

TEST(FixedMath, FunctionsThroughDoublePrecision) {
    expectNear(FixedMath::sin(ORaw::PI / 2), 1.0);
    expectNear(FixedMath::cos(ORaw::PI), -1.0);
    expectNear(FixedMath::tan(ORaw::PI / 4), 1.0);
    expectNear(FixedMath::asin(HALF), std::asin(0.5));
    expectNear(FixedMath::acos(-ONE), std::acos(-1.0));
    // MAX converts to roughly 2^31, the top of the fixed range, so atan there is just under pi/2.
    expectNear(FixedMath::atan(MAX), std::atan(2147483648.0));
    expectNear(FixedMath::sqrt(2 * ONE), std::sqrt(2.0));
    // The square root of zero must be exact, not merely near.
    EXPECT_EQ(FixedMath::sqrt(0), 0);
    expectNear(FixedMath::ln(ORaw::E), 1.0);
    // log takes the argument first and the base second, so log base 10 of 1000 is 3.
    expectNear(FixedMath::log(ORaw::fromInt(1000), ORaw::fromInt(10)), 3.0);
    // A fractional argument gives a negative result, because 4^-0.5 is 0.5.
    expectNear(FixedMath::log(HALF, ORaw::fromInt(4)), -0.5);
    // Equal argument and base return exactly ONE even though -5 is refused as a base in
    // DomainErrors, so this shortcut runs before the sign check on the base.
    EXPECT_EQ(FixedMath::log(ORaw::fromInt(-5), ORaw::fromInt(-5)), ONE);
    // ln refuses zero in DomainErrors, yet log with a zero argument returns MIN instead of
    // failing.
    EXPECT_EQ(FixedMath::log(0, ORaw::fromInt(2)), MIN);  // ln 0 is minus infinity
}

TEST(FixedMath, DomainErrors) {
    // asin and acos share the domain [-ONE, ONE]: both ends are accepted, and one raw unit beyond
    // either end throws.
    TInt64 (*unary[])(TInt64) = {FixedMath::asin, FixedMath::acos};
    for (auto function : unary) {
        EXPECT_NO_THROW(function(ONE));
        EXPECT_NO_THROW(function(-ONE));
        EXPECT_RUNTIME_ERROR(function(ONE + 1), ErrorHandling::Math);
        EXPECT_RUNTIME_ERROR(function(-ONE - 1), ErrorHandling::Math);
        EXPECT_RUNTIME_ERROR(function(MIN), ErrorHandling::Math);
    }
    EXPECT_RUNTIME_ERROR(FixedMath::sqrt(-ONE), ErrorHandling::Math);
    // -1 is the smallest negative raw value, about -2.3e-10, and it is refused just like -ONE.
    EXPECT_RUNTIME_ERROR(FixedMath::sqrt(-1), ErrorHandling::Math);
    EXPECT_RUNTIME_ERROR(FixedMath::ln(0), ErrorHandling::Math);
    EXPECT_RUNTIME_ERROR(FixedMath::ln(-ONE), ErrorHandling::Math);
    // Bases 0, ONE and -ONE are refused for any argument, and the second call shows that this
    // check runs before the equal-arguments shortcut that returns ONE.
    for (TInt64 base : {TInt64(0), ONE, -ONE}) {
        EXPECT_RUNTIME_ERROR(FixedMath::log(ORaw::fromInt(8), base), ErrorHandling::Math);
        EXPECT_RUNTIME_ERROR(FixedMath::log(base, base), ErrorHandling::Math);  // the base check comes first
    }
    // -ONE * 8 is the fixed value -8; its logarithm is not a number, so the call must throw rather
    // than return a raw value.
    EXPECT_RUNTIME_ERROR(FixedMath::log(-ONE * 8, ORaw::fromInt(2)), ErrorHandling::Math);  // NaN
    EXPECT_RUNTIME_ERROR(FixedMath::log(ORaw::fromInt(8), ORaw::fromInt(-2)), ErrorHandling::Math);
}

TEST(FixedMath, TangentAtItsPoleThrows) {
    // Near pi/2 the tangent exceeds the fixed range and saturates, which the
    // function refuses.
    TInt64 nearPole = fixed(M_PI / 2 - 1e-10);
    // The pole is checked from both sides, because tan is odd and -nearPole saturates toward the
    // negative end.
    EXPECT_RUNTIME_ERROR(FixedMath::tan(nearPole), ErrorHandling::Math);
    EXPECT_RUNTIME_ERROR(FixedMath::tan(-nearPole), ErrorHandling::Math);
}

TEST(FixedMath, DegreeAndRadianLimits) {
    const TInt64 twoPi = FixedMath::TWO_PI;
    // TWO_PI is compared with its exact raw bits, so any change to the constant fails here first.
    EXPECT_EQ(twoPi, 0x6487ED511);
    // toDegrees accepts a little beyond 2 pi in magnitude: raw values from TWO_PI up to
    // 0x6487EFFFF clamp to the 2 pi result, and 0x6487F0000 and beyond throw.
    struct Case {
        TInt64 radians, degrees;
    } cases[] = {
        {0, 0},
        {ONE, FixedMath::DEGREES_PER_RADIAN},
        {-ONE, -FixedMath::DEGREES_PER_RADIAN},
        {twoPi, ORaw::mul(twoPi, FixedMath::DEGREES_PER_RADIAN)},
        {twoPi + 1, ORaw::mul(twoPi, FixedMath::DEGREES_PER_RADIAN)},    // clamped
        {0x6487EFFFF, ORaw::mul(twoPi, FixedMath::DEGREES_PER_RADIAN)},  // last clamped value
        {-0x6487EFFFF, -ORaw::mul(twoPi, FixedMath::DEGREES_PER_RADIAN)},
    };
    for (const Case& c : cases) EXPECT_EQ(FixedMath::toDegrees(c.radians), c.degrees) << c.radians;
    expectNear(FixedMath::toDegrees(ORaw::PI), 180.0, 1e-7);  // the constants have 9 digits
    for (TInt64 beyond : {TInt64(0x6487F0000), -TInt64(0x6487F0000), MAX, MIN})
        EXPECT_RUNTIME_ERROR(FixedMath::toDegrees(beyond), ErrorHandling::Math);

    // toRadians is a single ORaw::mul by RADIANS_PER_DEGREE and has no clamping band, so exactly
    // 360 degrees in either sign passes and one raw unit past it throws.
    EXPECT_EQ(FixedMath::toRadians(ORaw::fromInt(360)), ORaw::mul(ORaw::fromInt(360), FixedMath::RADIANS_PER_DEGREE));
    // Negative input gives the exact negation, so rounding is symmetric around zero.
    EXPECT_EQ(FixedMath::toRadians(ORaw::fromInt(-360)), -FixedMath::toRadians(ORaw::fromInt(360)));
    expectNear(FixedMath::toRadians(ORaw::fromInt(180)), M_PI, 1e-7);
    for (TInt64 beyond : {ORaw::fromInt(360) + 1, ORaw::fromInt(361), -ORaw::fromInt(360) - 1, MIN, MAX})
        EXPECT_RUNTIME_ERROR(FixedMath::toRadians(beyond), ErrorHandling::Math);
}

// First outputs for fixed seeds, produced by CPython's Mersenne Twister from the
// same 69069 seeding (data/make_expected.py).
TEST(MersenneTwister, MatchesAnIndependentImplementation) {
    // The fixture holds '#' comment lines and blank lines, then pairs of lines: a seed line whose
    // number follows its first five characters, and a line of whitespace-separated expected
    // outputs.
    std::ifstream in(MCB_TEST_DATA_DIR "/mt19937_69069.txt");
    ASSERT_TRUE(in) << "missing fixture";
    std::string line;
    int seeds = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        TUint32 seed = TUint32(std::stoul(line.substr(5)));
        ASSERT_TRUE(std::getline(in, line));
        std::istringstream values(line);
        MersenneTwister generator(seed);
        TUint32 expected;
        int n = 0;
        // 1300 outputs is more than twice the 624-word MT19937 state, so two regenerations of the
        // state are compared.
        for (; values >> expected; ++n) ASSERT_EQ(generator.next(), expected) << "seed " << seed << " output " << n;
        EXPECT_EQ(n, 1300);
        ++seeds;
    }
    // Requiring four seeds keeps a shortened fixture from passing unnoticed.
    EXPECT_EQ(seeds, 4);
}

TEST(MersenneTwister, ReseedingRestartsTheSequence) {
    MersenneTwister generator(12345);
    std::vector<TUint32> first;
    // 700 draws cross the first 624-word regeneration, so setSeed must reset both the state and
    // the position within it.
    for (int i = 0; i < 700; ++i) first.push_back(generator.next());
    generator.setSeed(12345);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(generator.next(), first[i]);
}

TEST(MersenneTwister, SeedZeroDoesNotGiveOnlyZeros) {
    // A zero seed must produce exactly the sequence of kSeedForZero, not merely some non-zero
    // sequence.
    MersenneTwister zero(0), replacement(MersenneTwister::kSeedForZero);
    bool nonZero = false;
    for (int i = 0; i < 10; ++i) {
        TUint32 r = zero.next();
        nonZero |= r != 0;
        EXPECT_EQ(r, replacement.next());
    }
    EXPECT_TRUE(nonZero);
}

TEST(FixedMath, RandomIntStaysInItsRange) {
    MersenneTwister generator(2024);
    struct Case {
        TInt32 a, b;
    } cases[] = {{5, 5}, {1, 6}, {6, 1}, {-3, 3}, {-2147483647 - 1, 2147483647}, {2147483647, 2147483646}};
    for (const Case& c : cases) {
        TInt32 lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        for (int i = 0; i < 500; ++i) {
            TInt32 r = FixedMath::randomInt(generator, c.a, c.b);
            ASSERT_GE(r, lo);
            ASSERT_LE(r, hi);
            if (lo == hi) {
                // Only the {5, 5} case has lo equal to hi.
                ASSERT_EQ(r, 5);
            }
        }
    }
}

TEST(FixedMath, RandomIntUsesTheGeneratorOutputModuloTheCount) {
    MersenneTwister generator(77), reference(77);
    for (int i = 0; i < 100; ++i) {
        // Arguments 10 and 3 give a count of 10 - 3 + 1 = 8, so the result is 3 + next() % 8; an
        // output of 13 gives 3 + 5 = 8. The full int range has a count of 2^32, so the output is
        // added to the minimum unreduced.
        EXPECT_EQ(FixedMath::randomInt(generator, 10, 3), 3 + TInt32(reference.next() % 8));
        // The whole int range: 2^32 values, min + r.
        EXPECT_EQ(FixedMath::randomInt(generator, -2147483647 - 1, 2147483647),
                  TInt32(TInt64(-2147483647 - 1) + reference.next()));
    }
}

TEST(FixedMath, RandomFixedStaysInItsRange) {
    MersenneTwister generator(99), reference(99);
    for (int i = 0; i < 50; ++i) {
        // lo + (r / 2^32) x (hi - lo)
        TInt64 r = FixedMath::randomFixed(generator, ORaw::fromInt(3), ORaw::fromInt(-1));
        // With ONE at 2^32, lo -1 and span 4 give -ONE + r/2^32 x 4 x ONE = -ONE + 4r; r = 2^31
        // yields ONE, the fixed value 1.
        EXPECT_EQ(r, -ONE + 4 * TInt64(reference.next()));
    }
    struct Case {
        TInt64 x, y;
    } cases[] = {{ONE, ONE}, {0, HALF}, {MIN, MAX}, {MAX, MIN}, {MIN, ONE}, {-ONE, MAX}, {MIN, MIN}, {MAX, MAX}};
    bool negative = false, positive = false;
    for (const Case& c : cases) {
        TInt64 lo = std::min(c.x, c.y), hi = std::max(c.x, c.y);
        for (int i = 0; i < 200; ++i) {
            TInt64 r = FixedMath::randomFixed(generator, c.x, c.y);
            ASSERT_GE(r, lo);
            ASSERT_LE(r, hi);
            // Signs are recorded only for the full-span cases, where results on both sides of zero
            // show that the overflowing width is handled.
            if (lo == MIN && hi == MAX) (r < 0 ? negative : positive) = true;
        }
    }
    // The overflowing span picks either half.
    EXPECT_TRUE(negative);
    EXPECT_TRUE(positive);
}

}  // namespace
