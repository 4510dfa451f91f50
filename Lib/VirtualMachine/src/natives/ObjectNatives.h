#pragma once
// The natives over the runtime's small service objects: the UTF-8 encoder
// (group 28), date-time objects (29), hash objects (34), key events (35) and
// touch points (38), called directly on a bare machine. Each runs one index
// through the group's table on the operand stack and returns the new stack
// top; an index a family does not know throws ErrorHandling::VM with its
// prefix, except in the Touch group, where it does nothing.
#include "NativeDispatch.h"

inline TInt32 encoderNative(VMState* state, TInt32 index) {
    return NativeDispatcher::call(state, NativeGroup::Encoder, index);
}
inline TInt32 dateTimeNative(VMState* state, TInt32 index) {
    return NativeDispatcher::call(state, NativeGroup::DateTime, index);
}
inline TInt32 hashNative(VMState* state, TInt32 index) {
    return NativeDispatcher::call(state, NativeGroup::Hash, index);
}
inline TInt32 keyEventNative(VMState* state, TInt32 index) {
    return NativeDispatcher::call(state, NativeGroup::KeyEvent, index);
}
inline TInt32 touchNative(VMState* state, TInt32 index) {
    return NativeDispatcher::call(state, NativeGroup::Touch, index);
}
