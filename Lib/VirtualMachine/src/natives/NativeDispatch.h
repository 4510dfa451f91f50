#pragma once
// Native dispatch by group: maps the group operand of NATIVE to its family's
// entry point. A family is one function over the native index; the array
// families also get whether their elements are primitive (not references),
// which follows from the group.
//
// Groups that need more than the machine state (host services, the random
// number state) are handled by the client machine before it asks here.
#include "NativeGroups.h"
#include "VMState.h"

// A family works on the operand stack (arguments on top, the last one
// topmost), changes the stack top in place and returns it.
using NativeFamily = TInt32 (*)(VMState* state, TInt32 index);
using ArrayNativeFamily = TInt32 (*)(VMState* state, TInt32 index, bool primitive);

class NativeDispatcher {
public:
    static constexpr TInt32 kHighestGroup = 39;

    // A dispatcher with every family that is built.
    NativeDispatcher();

    // Registers a family for a group (replacing any).
    void setFamily(NativeGroup group, NativeFamily family);
    void setArrayFamily(NativeGroup group, ArrayNativeFamily family);

    // Calls the family of `group`. A number that is no group throws code 11
    // "Internal error: invalid group in native call: " + group; a group whose
    // family is not built throws code 13 with the group's name.
    void call(VMState* state, TInt32 group, TInt32 index) const;

    // Whether the elements of an array group's arrays are plain values.
    static bool isPrimitiveArrayGroup(NativeGroup group) { return group != NativeGroup::ObjectArray; }

    // The dispatcher with the built families, shared by every machine.
    static const NativeDispatcher& standard();

private:
    struct Family {
        NativeFamily plain = nullptr;
        ArrayNativeFamily array = nullptr;
    };
    Family mFamilies[kHighestGroup + 1];
};
