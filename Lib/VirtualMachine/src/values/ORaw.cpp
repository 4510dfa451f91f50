#include "ORaw.h"

#include <cmath>
#include <string>

#include "ErrorHandling.h"

namespace ORaw {

namespace {

constexpr double kTwoTo31 = 2147483648.0;
constexpr double kTwoTo32 = 4294967296.0;
constexpr TUint64 kFractionMask = 0xFFFFFFFFu;

// The magnitude as an unsigned number (MIN gives 2^63).
TUint64 magnitudeOf(TInt64 x) {
    return x < 0 ? TUint64(0) - TUint64(x) : TUint64(x);
}

// A magnitude of at most 2^63 with a sign, saturating to MAX and MIN.
TInt64 withSign(TUint64 magnitude, bool negative) {
    if (magnitude > TUint64(MAX)) return negative ? MIN : MAX;
    return negative ? -TInt64(magnitude) : TInt64(magnitude);
}

TInt32 saturatedInt(TInt64 n) {
    if (n > 2147483647) return 2147483647;
    if (n < -2147483647 - 1) return -2147483647 - 1;
    return TInt32(n);
}

bool isDigit(TUint16 unit) {
    return unit >= '0' && unit <= '9';
}

// The decimal fraction 0.d1d2...dn rounded to the nearest multiple of 2^-32
// (halves up), in units of 2^-32; may be 2^32. Working from the last digit
// back, floor((f + d x 2^33) / 10) keeps f exactly equal to
// floor(fraction x 2^33), so the rounding bit is exact for any digit count.
TUint64 roundedBinaryFraction(const TUint16* digits, TInt32 n) {
    TUint64 f = 0;
    for (TInt32 i = n - 1; i >= 0; --i) f = (f + (TUint64(digits[i] - '0') << 33)) / 10;
    return (f + 1) >> 1;
}

// The next decimal digit of fraction / 2^32 (fraction < 2^32); the fraction
// keeps what remains.
TUint32 nextFractionDigit(TUint64& fraction) {
    fraction *= 10;
    TUint32 digit = TUint32(fraction >> 32);
    fraction &= kFractionMask;
    return digit;
}

// Adds one unit in the last place of a digit string, carrying through nines;
// returns true when the carry leaves the string.
bool incrementDigits(std::string& digits) {
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

}  // namespace

TInt64 fromDouble(double d) {
    if (std::isnan(d)) ErrorHandling::throwError(ErrorHandling::Math);
    if (d <= -kTwoTo31) return MIN;
    if (d >= kTwoTo31) return MAX;
    return TInt64(d * kTwoTo32);
}

double toDouble(TInt64 x) {
    return std::ldexp(double(x), -32);
}

float toFloat(TInt64 x) {
    return std::ldexp(float(x), -32);
}

TInt64 add(TInt64 x, TInt64 y) {
    TInt64 sum;
    if (__builtin_add_overflow(x, y, &sum)) return x < 0 ? MIN : MAX;
    return sum;
}

TInt64 sub(TInt64 x, TInt64 y) {
    TInt64 difference;
    if (__builtin_sub_overflow(x, y, &difference)) return x < 0 ? MIN : MAX;
    return difference;
}

TInt64 mul(TInt64 x, TInt64 y) {
    bool negative = (x < 0) != (y < 0);
    unsigned __int128 product = (unsigned __int128)TUint64(abs(x)) * TUint64(abs(y));
    unsigned __int128 middle = product >> 32;
    if (middle > TUint64(MAX)) return negative ? MIN : MAX;
    TInt64 magnitude = TInt64(middle);
    return negative ? -magnitude : magnitude;
}

TInt64 div(TInt64 x, TInt64 y) {
    if (y == 0) ErrorHandling::throwError(ErrorHandling::Math);
    return fromDouble(double(x) / double(y));
}

TInt64 pow(TInt64 x, TInt64 y) {
    if (y == 0) return ONE;
    if (x == 0) {
        if (y < 0) ErrorHandling::throwError(ErrorHandling::Math);
        return 0;
    }
    bool negateResult = false;
    if (x < 0) {
        if (TUint64(y) & kFractionMask) ErrorHandling::throwError(ErrorHandling::Math);
        negateResult = (TUint64(y) >> 32) & 1;  // odd integral exponent
    }
    double result = std::pow(toDouble(abs(x)), toDouble(abs(y)));
    if (!std::isfinite(result)) {
        if (y < 0) return 0;
        return negateResult ? MIN : MAX;
    }
    if (y < 0) result = 1.0 / result;
    if (negateResult) result = -result;
    return fromDouble(result);
}

TInt64 abs(TInt64 x) {
    if (x == MIN) return MAX;
    return x < 0 ? -x : x;
}

TInt64 neg(TInt64 x) {
    if (x == MIN) return MAX;
    if (x == MAX) return MIN;
    return -x;
}

TInt64 apply(Operation op, TInt64 x, TInt64 y) {
    switch (op) {
        case Operation::Add:
            return add(x, y);
        case Operation::Subtract:
            return sub(x, y);
        case Operation::Multiply:
            return mul(x, y);
        case Operation::Divide:
            return div(x, y);
    }
    MCB_ASSERT(!"unknown fixed-point operation");
    return 0;
}

TInt32 round(TInt64 x) {
    TUint64 magnitude = magnitudeOf(x);
    if (x == MIN || x == MAX) return saturatedInt(x >> 32);
    TInt64 rounded = TInt64((magnitude + (TUint64(1) << 31)) >> 32);
    return saturatedInt(x < 0 ? -rounded : rounded);
}

TInt32 ceil(TInt64 x) {
    TInt64 integer = x >> 32;
    if (TUint64(x) & kFractionMask) ++integer;
    return saturatedInt(integer);
}

TInt32 floor(TInt64 x) {
    return TInt32(x >> 32);
}

TInt64 parse(const OString& text) {
    const TUint16* units = text.units();
    TInt32 n = text.length();
    TInt32 i = 0;
    while (i < n && units[i] == '+') ++i;
    bool negative = false;
    if (i < n && units[i] == '-') {
        negative = true;
        ++i;
    }
    if (i >= n || !isDigit(units[i])) ErrorHandling::throwError(ErrorHandling::DataFormat);
    TUint64 integer = 0;
    for (; i < n && isDigit(units[i]); ++i) {
        integer = integer * 10 + (units[i] - '0');
        if (integer > 2147483647u) return negative ? MIN : MAX;
    }
    TUint64 fraction = 0;
    if (i < n && units[i] == '.') {
        TInt32 first = ++i;
        while (i < n && isDigit(units[i])) ++i;
        if (i == first) ErrorHandling::throwError(ErrorHandling::DataFormat);
        fraction = roundedBinaryFraction(units + first, i - first);
    }
    return withSign((integer << 32) + fraction, negative);
}

OString toText(TInt64 x, TInt32 decimals) {
    if (decimals < -1) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    TUint64 magnitude = magnitudeOf(x);
    TUint64 integer = magnitude >> 32;
    TUint64 fraction = magnitude & kFractionMask;

    std::string digits;  // fraction digits
    if (decimals == -1) {
        do {
            digits += char('0' + nextFractionDigit(fraction));
        } while (fraction != 0);
    } else {
        // The expansion of a 32-bit binary fraction ends within 32 digits, so
        // further requested digits are zeros and never change the rounding.
        TInt32 significant = decimals < 32 ? decimals : 32;
        for (TInt32 i = 0; i < significant; ++i) digits += char('0' + nextFractionDigit(fraction));
        if (nextFractionDigit(fraction) >= 5 && incrementDigits(digits)) ++integer;
    }

    std::string text = x < 0 ? "-" : "";
    text += std::to_string(integer);
    if (!digits.empty()) text += "." + digits;
    OString result(text.c_str());
    if (decimals > 32) result.append(OString(TUint16('0'), decimals - 32));
    return result;
}

}  // namespace ORaw
