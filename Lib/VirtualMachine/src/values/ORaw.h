#pragma once
// ORaw: the fixed-point number of the native library. A value is a signed
// 64-bit integer holding value x 2^32 (32 integer bits, 32 fraction bits). On
// the operand stack it takes two slots: the low word (the fraction) in the
// lower slot, the high word (the integer part) above it.
//
// MIN and MAX stand for minus and plus infinity: arithmetic saturates to them
// instead of wrapping. Every failure is thrown through ErrorHandling.
#include "OString.h"
#include "Types.h"

namespace ORaw {

constexpr TInt64 MIN = TInt64(TUint64(1) << 63);
constexpr TInt64 MAX = TInt64((TUint64(1) << 63) - 1);
constexpr TInt64 ONE = TInt64(1) << 32;
constexpr TInt64 EPSILON = 1;
constexpr TInt64 PI = 0x3243F6A89;
constexpr TInt64 E = 0x2B7E15163;

// Operand-stack words of a value and back.
constexpr TUint32 lowWord(TInt64 x) {
    return TUint32(TUint64(x));
}
constexpr TUint32 highWord(TInt64 x) {
    return TUint32(TUint64(x) >> 32);
}
constexpr TInt64 fromWords(TUint32 low, TUint32 high) {
    return TInt64((TUint64(high) << 32) | low);
}

// Byte or int to fixed: the argument becomes the integer part (a byte is the
// sign-extended low 8 bits of its slot).
constexpr TInt64 fromInt(TInt32 n) {
    return TInt64(TUint64(TInt64(n)) << 32);
}
// NaN throws Math; d <= -2^31 gives MIN, d >= 2^31 gives MAX; otherwise
// d x 2^32 truncated toward zero.
TInt64 fromDouble(double d);
double toDouble(TInt64 x);
// Fixed to float, rounded once (Float index 0).
float toFloat(TInt64 x);

// Saturating on every overflow, in both directions.
TInt64 add(TInt64 x, TInt64 y);
TInt64 sub(TInt64 x, TInt64 y);
// The middle 64 bits of the 128-bit product of the magnitudes (MIN counts as
// MAX), sign applied last; a product that does not fit gives MAX or MIN.
TInt64 mul(TInt64 x, TInt64 y);
// A zero divisor throws Math; the quotient goes through double precision.
TInt64 div(TInt64 x, TInt64 y);
// x to the power y; x = 0 with y < 0 and x < 0 with a fractional y throw Math.
TInt64 pow(TInt64 x, TInt64 y);
// MIN gives MAX.
TInt64 abs(TInt64 x);
// MIN and MAX map to each other.
TInt64 neg(TInt64 x);

// The binary operations of Fixed indices 7-10 and, in place, 12-15. Indices
// 16 and 17 are add and sub with ONE; the comparisons 18-23 compare raw values
// (Comparison::compare).
enum class Operation { Add, Subtract, Multiply, Divide };
TInt64 apply(Operation op, TInt64 x, TInt64 y);

// Fixed to int. round: halves away from zero; ceil: integer part + 1 when the
// fraction is not 0; floor: the integer part. Results beyond the int range
// saturate (MAX gives 2147483647, MIN gives -2147483648).
TInt32 round(TInt64 x);
TInt32 ceil(TInt64 x);
TInt32 floor(TInt64 x);

// Text to fixed (Fixed index 4): leading '+' signs are skipped, one '-' may
// follow, then at least one digit and, after an optional point, at least one
// digit; anything after the number is ignored. A malformed text throws DataFormat.
// An integer part above 2147483647 gives MAX (MIN when negative); the fraction
// digits are rounded to the nearest 32-bit binary fraction.
TInt64 parse(const OString& text);

// Fixed to text (Fixed indices 24 and 25). decimals = -1: the exact decimal
// expansion of the fraction (at least one digit); 0: the integer part rounded
// by the first fraction digit; d > 0: d digits rounded by the next one,
// carrying into the integer part. decimals < -1 throws InvalidArgument.
OString toText(TInt64 x, TInt32 decimals);

}  // namespace ORaw
