/*
 * Computes the Long natives' 64-bit operations. Sums, differences, products and negation wrap
 * through unsigned arithmetic, division and remainder check the divisor first, and shifts take the
 * low 32 bits of b as a count.
 */
#include "LongArithmetic.h"

#include "ErrorHandling.h"

namespace LongArithmetic {

namespace {

void checkDivisor(TInt64 b) {
    if (b == 0) ErrorHandling::throwError(ErrorHandling::DivisionByZero, "Division by zero.");
}

TInt64 shiftLeft(TInt64 a, TInt64 b) {
    // In C++ a shift by 64 or more is undefined, so such counts return 0 directly.
    TUint32 count = TUint32(TUint64(b));
    return count >= 64 ? 0 : TInt64(TUint64(a) << count);
}

TInt64 shiftRight(TInt64 a, TInt64 b) {
    TUint32 count = TUint32(TUint64(b));
    // Shifting by 63 fills the value with its sign bit; b = 100 on a = -5 gives -1.
    return a >> (count >= 64 ? 63 : count);
}

}  // namespace

TInt64 negate(TInt64 a) {
    return TInt64(TUint64(0) - TUint64(a));
}

TInt64 apply(Operation op, TInt64 a, TInt64 b) {
    switch (op) {
        case Operation::Add:
            return TInt64(TUint64(a) + TUint64(b));
        case Operation::Subtract:
            return TInt64(TUint64(a) - TUint64(b));
        case Operation::Multiply:
            return TInt64(TUint64(a) * TUint64(b));
        case Operation::Divide:
            checkDivisor(b);
            // The smallest value divided by -1 overflows in C++. negate wraps it to itself
            // instead, and the remainder for a divisor of -1 is 0 for every a.
            return b == -1 ? negate(a) : a / b;
        case Operation::Remainder:
            checkDivisor(b);
            return b == -1 ? 0 : a % b;
        case Operation::And:
            return a & b;
        case Operation::Or:
            return a | b;
        case Operation::Xor:
            return a ^ b;
        case Operation::ShiftLeft:
            return shiftLeft(a, b);
        case Operation::ShiftRight:
            return shiftRight(a, b);
    }
    MCB_ASSERT(!"unknown long operation");
    return 0;
}

}  // namespace LongArithmetic
