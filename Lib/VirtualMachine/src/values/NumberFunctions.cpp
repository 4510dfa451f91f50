/*
 * Absolute values of a slot's signed low byte and of an int, neither overflowing.
 */
#include "NumberFunctions.h"

namespace NumberFunctions {

TInt32 absByte(TInt32 slot) {
    // A slot whose low byte is 0x80 gives -128, and so 128.
    TInt32 value = TInt8(slot);
    return value < 0 ? -value : value;
}

TInt32 absInt(TInt32 n) {
    if (n == -2147483647 - 1) return 2147483647;
    return n < 0 ? -n : n;
}

}  // namespace NumberFunctions
