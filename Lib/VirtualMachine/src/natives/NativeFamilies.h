#pragma once
// The native families of the number, character, colour and geometry groups.
// Each is one dispatch over its index: it takes its arguments from the top of
// the operand stack, leaves its result in their place and returns the new
// stack top. An index a family does not have throws code 10 with the family's
// prefix ("Fixed: ", "Color: ", ...) and the index.
#include "MersenneTwister.h"
#include "VMState.h"

TInt32 charNative(VMState* state, TInt32 index);    // group 10
TInt32 fixedNative(VMState* state, TInt32 index);   // group 11
TInt32 longNative(VMState* state, TInt32 index);    // group 12
TInt32 numberNative(VMState* state, TInt32 index);  // group 27
TInt32 floatNative(VMState* state, TInt32 index);   // group 36
TInt32 doubleNative(VMState* state, TInt32 index);  // group 39

// Group 26. The random natives (12 and 13) draw from the machine's own
// generator, which the client machine hands in.
TInt32 mathNative(VMState* state, TInt32 index, MersenneTwister& generator);

TInt32 colorNative(VMState* state, TInt32 index);      // group 13
TInt32 rangeNative(VMState* state, TInt32 index);      // group 14
TInt32 sizeNative(VMState* state, TInt32 index);       // group 15
TInt32 positionNative(VMState* state, TInt32 index);   // group 16
TInt32 rectangleNative(VMState* state, TInt32 index);  // group 17
