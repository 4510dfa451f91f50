#pragma once
// The String natives (group 8): construction, queries, search, comparison,
// editing in place, splitting and number conversion of the VM's strings,
// selected by a signed index from -128 to 127.
#include "Types.h"
#include "VMState.h"

// Runs String native `index` on the operand stack and returns the new stack
// top. An index without an operation throws code 10 "String: " + index.
TInt32 stringNative(VMState* state, TInt32 index);
