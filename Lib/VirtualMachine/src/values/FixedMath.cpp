/*
 * Computes the Math natives on 32.32 fixed values. Most functions check their domain, throwing
 * Math outside it, then convert to double, call the C library function and convert back through
 * ORaw::fromDouble. The random functions map 32-bit words from the VM's MersenneTwister into the
 * requested range.
 */
#include "FixedMath.h"

#include <cmath>

#include "ErrorHandling.h"

namespace FixedMath {

namespace {

[[noreturn]] void domainError() {
    ErrorHandling::throwError(ErrorHandling::Math);
}

TInt64 throughDouble(double (*function)(double), TInt64 x) {
    return ORaw::fromDouble(function(ORaw::toDouble(x)));
}

// lo + (r / 2^32) x span, for a span that does not overflow.
TInt64 scaledRandom(MersenneTwister& generator, TInt64 lo, TInt64 span) {
    // The generator word read as a raw fixed value is r / 2^32, in [0, 1), so the product lies in
    // [0, span) and the sum never falls below lo.
    return ORaw::add(lo, ORaw::mul(TInt64(generator.next()), span));
}

}  // namespace

TInt64 sin(TInt64 x) {
    return throughDouble(std::sin, x);
}

TInt64 cos(TInt64 x) {
    return throughDouble(std::cos, x);
}

TInt64 tan(TInt64 x) {
    TInt64 result = throughDouble(std::tan, x);
    if (result == ORaw::MIN || result == ORaw::MAX) domainError();
    return result;
}

TInt64 asin(TInt64 x) {
    if (x < -ORaw::ONE || x > ORaw::ONE) domainError();
    return throughDouble(std::asin, x);
}

TInt64 acos(TInt64 x) {
    if (x < -ORaw::ONE || x > ORaw::ONE) domainError();
    return throughDouble(std::acos, x);
}

TInt64 atan(TInt64 x) {
    return throughDouble(std::atan, x);
}

TInt64 toDegrees(TInt64 x) {
    TInt64 magnitude = ORaw::abs(x);
    if (magnitude > TWO_PI) {
        // For example, TWO_PI + 0x10 masks to a value below TWO_PI and is clamped, while a
        // difference in any higher bit throws.
        if ((magnitude & ~TInt64(0xFFFF)) > TWO_PI) domainError();
        magnitude = TWO_PI;
    }
    TInt64 degrees = ORaw::mul(magnitude, DEGREES_PER_RADIAN);
    return x < 0 ? -degrees : degrees;
}

TInt64 toRadians(TInt64 x) {
    if (ORaw::abs(x) > ORaw::fromInt(360)) domainError();
    return ORaw::mul(x, RADIANS_PER_DEGREE);
}

TInt64 sqrt(TInt64 x) {
    if (x < 0) domainError();
    return throughDouble(std::sqrt, x);
}

TInt64 log(TInt64 x, TInt64 base) {
    if (base == 0 || base == ORaw::ONE || base == -ORaw::ONE) domainError();
    // Equal arguments give exactly ONE without the double quotient. This also covers a negative x
    // equal to the base, where both logarithms would be NaN.
    if (x == base) return ORaw::ONE;
    return ORaw::fromDouble(std::log(ORaw::toDouble(x)) / std::log(ORaw::toDouble(base)));
}

TInt64 ln(TInt64 x) {
    if (x <= 0) domainError();
    return throughDouble(std::log, x);
}

TInt32 randomInt(MersenneTwister& generator, TInt32 a, TInt32 b) {
    TInt64 lo = a < b ? a : b;
    TInt64 hi = a < b ? b : a;
    // Up to 2^32 values: the span is computed in 64 bits.
    TInt64 count = hi - lo + 1;
    // The count is between 1 and 2^32, so the modulo never divides by zero; a = 5, b = 3 gives 3 +
    // r % 3.
    return TInt32(lo + TInt64(generator.next()) % count);
}

TInt64 randomFixed(MersenneTwister& generator, TInt64 x, TInt64 y) {
    TInt64 lo = x < y ? x : y;
    TInt64 hi = x < y ? y : x;
    TInt64 span;
    TInt64 result;
    // The difference overflows only for a negative lo and a positive hi, and then -lo and hi each
    // fit on their own.
    if (!__builtin_sub_overflow(hi, lo, &span)) {
        result = scaledRandom(generator, lo, span);
    } else if (generator.next() & 1) {                        // the span does not fit: one bit picks a half
        result = scaledRandom(generator, lo, ORaw::neg(lo));  // in [lo, 0]
    } else {
        result = scaledRandom(generator, 0, hi);  // in [0, hi]
    }
    if (result < lo || result > hi) ErrorHandling::throwError(ErrorHandling::AssertionFailed);
    return result;
}

}  // namespace FixedMath
