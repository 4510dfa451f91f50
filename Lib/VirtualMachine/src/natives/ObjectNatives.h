#pragma once
// The natives over the runtime's small service objects: the UTF-8 encoder
// (group 28), date-time objects (29), hash objects (34), key events (35) and
// touch points (38). Each runs one index on the operand stack and returns the
// new stack top; an index a family does not know throws code 10 with its
// prefix, except in the Touch group, where it does nothing.
#include "Types.h"
#include "VMState.h"

TInt32 encoderNative(VMState* state, TInt32 index);
TInt32 dateTimeNative(VMState* state, TInt32 index);
TInt32 hashNative(VMState* state, TInt32 index);
TInt32 keyEventNative(VMState* state, TInt32 index);
TInt32 touchNative(VMState* state, TInt32 index);
