#pragma once
// The Number natives (group 27). Index 3 (n in a radix) is
// OString::fromUnsigned(TUint32(n), radix).
#include "Types.h"

namespace NumberFunctions {

// Index 1: the absolute value of the signed byte in the slot's low 8 bits.
TInt32 absByte(TInt32 slot);
// Index 2: the absolute value; -2147483648 gives 2147483647.
TInt32 absInt(TInt32 n);

}  // namespace NumberFunctions
