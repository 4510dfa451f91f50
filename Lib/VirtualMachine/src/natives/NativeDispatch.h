#pragma once
// Native dispatch by group: the group operand of NATIVE selects the family that
// the group list names, and the family's table runs the index.
#include "NativeContext.h"
#include "NativeGroups.h"
#include "VMState.h"

namespace NativeDispatcher {

// Runs native `index` of `group`. A number that is no group throws code 11
// "Internal error: invalid group in native call: " + group. Returns the new
// stack top.
TInt32 call(const NativeContext& context, TInt32 group, TInt32 index);
// The same on a bare machine (no host services, no random generator).
inline TInt32 call(VMState* state, TInt32 group, TInt32 index) {
    NativeContext context;
    context.state = state;
    return call(context, group, index);
}
inline TInt32 call(VMState* state, NativeGroup group, TInt32 index) { return call(state, TInt32(group), index); }

}  // namespace NativeDispatcher
