/*
 * Checks that LongArithmetic::apply gives two's-complement results on 64-bit values. Sums and
 * products wrap, division truncates toward zero, LONG_MIN / -1 yields LONG_MIN without trapping,
 * and shift counts use only the low 32 bits of the second operand. Division and remainder by zero
 * raise a DivisionByZero error with a fixed message. The comparison table is checked against
 * integer order, and Comparison::compare against IEEE floating-point rules.
 */
#include <gtest/gtest.h>

#include "ErrorAssertions.h"
#include "LongArithmetic.h"

namespace {

using LongArithmetic::Operation;

// Built from unsigned shifts so that neither constant relies on signed overflow.
constexpr TInt64 LONG_MIN_VALUE = TInt64(TUint64(1) << 63);
constexpr TInt64 LONG_MAX_VALUE = TInt64((TUint64(1) << 63) - 1);

TEST(LongArithmetic, Operations) {
    // In the rows below, 1 << 62 times 4 wraps to 0, LONG_MIN times or divided by -1 returns
    // LONG_MIN, and a remainder takes the dividend's sign, so -7 % 2 is -1 and 7 % -2 is 1.
    struct Case {
        Operation op;
        TInt64 a, b, result;
    } cases[] = {
        {Operation::Add, 5, 7, 12},
        {Operation::Add, LONG_MAX_VALUE, 1, LONG_MIN_VALUE},  // wraps
        {Operation::Subtract, LONG_MIN_VALUE, 1, LONG_MAX_VALUE},
        {Operation::Subtract, 3, 10, -7},
        {Operation::Multiply, 1LL << 62, 4, 0},
        {Operation::Multiply, -3, 7, -21},
        {Operation::Multiply, LONG_MIN_VALUE, -1, LONG_MIN_VALUE},
        {Operation::Divide, 7, 2, 3},
        {Operation::Divide, -7, 2, -3},  // toward zero
        {Operation::Divide, LONG_MIN_VALUE, -1, LONG_MIN_VALUE},
        {Operation::Divide, 9, -1, -9},
        {Operation::Remainder, -7, 2, -1},
        {Operation::Remainder, 7, -2, 1},
        {Operation::Remainder, LONG_MIN_VALUE, -1, 0},
        {Operation::And, 0x0F0F, 0x00FF, 0x000F},
        {Operation::Or, 0x0F00, 0x00F0, 0x0FF0},
        {Operation::Xor, -1, 0x0F, ~TInt64(0x0F)},
        {Operation::ShiftLeft, 1, 63, LONG_MIN_VALUE},
        {Operation::ShiftLeft, 1, 64, 0},
        {Operation::ShiftLeft, -1, 200, 0},
        {Operation::ShiftLeft, 3, (TInt64(1) << 32) | 2, 12},  // only the low 32 bits count
        {Operation::ShiftLeft, 3, -1, 0},                      // 0xFFFFFFFF: far beyond 63
        {Operation::ShiftRight, -16, 2, -4},
        {Operation::ShiftRight, 16, 63, 0},
        {Operation::ShiftRight, -16, 64, -1},
        {Operation::ShiftRight, 16, 64, 0},
        {Operation::ShiftRight, LONG_MIN_VALUE, 1000, -1},
        {Operation::ShiftRight, 1024, (TInt64(5) << 32) | 3, 128},
    };
    // For shift counts, (5 << 32) | 3 keeps only 3, so 1024 >> 3 = 128; -1 reads as 0xFFFFFFFF;
    // counts of 64 or more give 0 when shifting left and fill with the sign bit when shifting
    // right, so -16 becomes -1 and 16 becomes 0.
    for (const Case& c : cases)
        EXPECT_EQ(LongArithmetic::apply(c.op, c.a, c.b), c.result)
            << "operation " << int(c.op) << " on " << c.a << ", " << c.b;
}

TEST(LongArithmetic, DivisionByZeroIsAnError) {
    // Every dividend, including 0 and LONG_MIN, gets the same error and the same exact message.
    for (Operation op : {Operation::Divide, Operation::Remainder}) {
        for (TInt64 a : {TInt64(0), TInt64(1), LONG_MIN_VALUE})
            EXPECT_RUNTIME_ERROR_MESSAGE(LongArithmetic::apply(op, a, 0), ErrorHandling::DivisionByZero,
                                         "DivisionByZeroException: Division by zero.");
    }
}

TEST(LongArithmetic, NegationAndComparisonOrder) {
    EXPECT_EQ(LongArithmetic::negate(5), -5);
    // Negation wraps, because LONG_MIN has no positive counterpart and negates to itself.
    EXPECT_EQ(LongArithmetic::negate(LONG_MIN_VALUE), LONG_MIN_VALUE);
    // Indices 18-23: ==, <, <=, !=, >, >=
    bool expected[][6] = {
        {false, true, true, true, false, false},  // 1 vs 2
        {true, false, true, false, false, true},  // 2 vs 2
    };
    for (int i = 0; i < 6; ++i) {
        // Row 0 compares 1 with 2 and row 1 compares 2 with itself, for each of the six table
        // entries in turn.
        EXPECT_EQ(Comparison::compare(LongArithmetic::kComparisons[i], TInt64(1), TInt64(2)), expected[0][i]) << i;
        EXPECT_EQ(Comparison::compare(LongArithmetic::kComparisons[i], TInt64(2), TInt64(2)), expected[1][i]) << i;
    }
}

TEST(Comparison, FloatingPointFollowsIeee) {
    double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is unequal to everything, including itself, and ordered comparisons involving it are
    // false.
    EXPECT_FALSE(Comparison::compare(Comparison::Equal, nan, nan));
    EXPECT_TRUE(Comparison::compare(Comparison::NotEqual, nan, nan));
    EXPECT_FALSE(Comparison::compare(Comparison::LessOrEqual, nan, 1.0));
    EXPECT_FALSE(Comparison::compare(Comparison::GreaterOrEqual, nan, 1.0));
    // Zero and negative zero compare equal, so float comparisons use the value rather than the
    // bits.
    EXPECT_TRUE(Comparison::compare(Comparison::Equal, 0.0f, -0.0f));
    EXPECT_TRUE(Comparison::compare(Comparison::Less, -1.0f, 0.0f));
}

}  // namespace
