#include "NativeRangeCheck.h"

#include <string>

#include "ErrorHandling.h"
#include "OString.h"

namespace {

// Sums are taken in 64 bits, so that a range near the int limits is refused
// with its true bounds instead of wrapping around.
[[noreturn]] void refuse(const std::string& detail) {
    ErrorHandling::throwError(ErrorHandling::Range, OString(detail.c_str()));
}

std::string text(TInt64 n) {
    return std::to_string(n);
}

}  // namespace

TInt32 checkNativeRange(TInt32 first, TInt32 count, TInt32 base, TInt32 length) {
    TInt64 end = TInt64(base) + length;
    if (count == 0) {
        if (first < 0) refuse("Invalid Range, first should be non-negative (first=" + text(first) + ")");
        return 0;
    }
    if (count < 0) {
        if (first < base)
            refuse("Invalid Range, first should not be less than " + text(base) + ", first = " + text(first));
        if (end < first)
            refuse("Invalid Range, first should not be more than " + text(end) + ", first = " + text(first));
        return TInt32(end - first);
    }
    if (first < base) refuse("Invalid Range, first should not be less than" + text(base) + ", first =  " + text(first));
    if (TInt64(first) + count > end)
        refuse("Invalid Range, range out of bounds: " + text(TInt64(first) + count) + " > " + text(end));
    return count;
}
