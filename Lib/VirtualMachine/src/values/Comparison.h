#pragma once
// The six comparisons that the number families offer as natives. Each family
// lists them in its own index order; the order of this enum is that of Fixed
// (18-23), Float (11-16) and double (12-17). Floating-point values compare as
// IEEE-754 says (NaN is unequal to everything).
namespace Comparison {

enum Kind { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

template <typename T>
bool compare(Kind kind, T a, T b) {
    switch (kind) {
        case Equal:
            return a == b;
        case NotEqual:
            return a != b;
        case Less:
            return a < b;
        case LessOrEqual:
            return a <= b;
        case Greater:
            return a > b;
        case GreaterOrEqual:
            return a >= b;
    }
    return false;
}

}  // namespace Comparison
