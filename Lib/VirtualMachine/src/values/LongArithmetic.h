#pragma once
// The 64-bit integer operations of the Long natives (group 12). Arithmetic
// wraps modulo 2^64; the values live in heap boxes that the natives read and
// write, these functions only compute.
#include "Comparison.h"
#include "Types.h"

namespace LongArithmetic {

// Indices 5-9, 24-28 make a new long from the result; 13-17 and 29-33 store it
// into a's box.
enum class Operation { Add, Subtract, Multiply, Divide, Remainder, And, Or, Xor, ShiftLeft, ShiftRight };

// Division and remainder by 0 throw DivisionByZero "Division by zero."; a divisor of
// -1 gives -a (wrapping) and 0. Shifts take the low 32 bits of b as an
// unsigned count: 64 or more gives 0 for the left shift and the sign (0 or -1)
// for the arithmetic right shift.
TInt64 apply(Operation op, TInt64 a, TInt64 b);

TInt64 negate(TInt64 a);  // index 10, wrapping: the smallest value stays itself

// Indices 18-23 in order: ==, <, <=, !=, >, >=.
constexpr Comparison::Kind kComparisons[] = {Comparison::Equal,    Comparison::Less,    Comparison::LessOrEqual,
                                             Comparison::NotEqual, Comparison::Greater, Comparison::GreaterOrEqual};
constexpr TInt32 kFirstComparisonIndex = 18;

}  // namespace LongArithmetic
