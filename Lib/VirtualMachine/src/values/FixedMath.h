#pragma once
// The Math natives (group 26) over fixed-point numbers: trigonometry, roots,
// logarithms, angle conversions and random numbers. Functions that compute in
// double precision convert back with ORaw::fromDouble (NaN throws Math,
// saturation at MIN and MAX). Domain errors throw Math.
//
// Indices 14-19 (minimum and maximum of bytes, ints and fixed values) are
// std::min and std::max over sign-extended bytes, ints and raw fixed values.
#include "MersenneTwister.h"
#include "ORaw.h"
#include "Types.h"

namespace FixedMath {

// 57.2957795 and 0.0174532925 as fixed values, and 2 pi.
constexpr TInt64 DEGREES_PER_RADIAN = 0x394BB834C7;
constexpr TInt64 RADIANS_PER_DEGREE = 0x00477D1A8;
constexpr TInt64 TWO_PI = 0x6487ED511;

TInt64 sin(TInt64 x);
TInt64 cos(TInt64 x);
// A result of MIN or MAX throws Math.
TInt64 tan(TInt64 x);
// x outside [-1, 1] throws Math.
TInt64 asin(TInt64 x);
TInt64 acos(TInt64 x);
TInt64 atan(TInt64 x);

// Radians to degrees (index 7), on |x| with the sign restored. |x| above 2 pi
// is clamped to 2 pi while it differs from it only in its 16 lowest bits;
// beyond that it throws Math.
TInt64 toDegrees(TInt64 x);
// Degrees to radians (index 8); |x| above 360 throws Math.
TInt64 toRadians(TInt64 x);

// x < 0 throws Math.
TInt64 sqrt(TInt64 x);
// The logarithm of x to the base `base` (index 10, arguments x then base):
// a base of 0, 1 or -1 throws Math; x equal to the base gives 1.
TInt64 log(TInt64 x, TInt64 base);
// Natural logarithm; x <= 0 throws Math.
TInt64 ln(TInt64 x);

// Index 12: a random int in [min(a, b), max(a, b)].
TInt32 randomInt(MersenneTwister& generator, TInt32 a, TInt32 b);
// Index 13: a random fixed value in [min(x, y), max(x, y)]; a result outside
// that range throws AssertionFailed.
TInt64 randomFixed(MersenneTwister& generator, TInt64 x, TInt64 y);

}  // namespace FixedMath
