#pragma once
// Group 12, Long, by its entry: runs `index` on the operand stack and returns
// the new stack top. The other number, character, colour and geometry groups
// are reached through NativeDispatcher::call by their group.
#include "VMState.h"

TInt32 longNative(VMState* state, TInt32 index);
