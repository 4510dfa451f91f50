#pragma once
// Text forms of the floating-point numbers (Float index 10, double indices 11
// and 22). The other number texts come from elsewhere: fixed values from
// ORaw::toText and ORaw::parse, longs from OString::fromInt64, Number index 3
// from OString::fromUnsigned. Float and double arithmetic is plain IEEE-754
// arithmetic and their comparisons are Comparison::compare.
#include "OString.h"

namespace NumberText {

// As QString::setNum gives it with format 'g' and precision 6 ("0.1", "1e+06").
OString fromFloat(float value);
// As a standard output stream writes it by default: six significant digits
// ("3.14159", "1e+06", "inf", "nan").
OString fromDouble(double value);
// As QString::toDouble reads it: surrounding white space allowed, 0.0 when the
// text is not a number.
double toDouble(const OString& text);

}  // namespace NumberText
