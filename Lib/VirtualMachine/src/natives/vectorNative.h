#pragma once
// The array natives (groups 1 and 3 to 7): one family per element type TYPE
// and number of words per element SIZE, sharing one index set. `primitive`
// tells whether the elements are plain values (groups 1, 3 to 6) or
// references (group 7); it decides indices 6 to 8.
//
// An array argument is a reference to a cell (a pointer cell or the first word
// of an array variable) whose word designates the array; a target argument is
// such a cell that receives a newly created array. An element takes SIZE
// slots; a byte element comes from the low 8 bits of its slot and is read back
// sign-extended.
#include "VMState.h"

// Runs `index` of the group that serves TYPE, SIZE and `primitive` and
// returns the new stack top.
template <typename TYPE, int SIZE>
TInt32 vectorNative(VMState* state, TInt32 index, bool primitive);

extern template TInt32 vectorNative<signed char, 1>(VMState*, TInt32, bool);
extern template TInt32 vectorNative<int, 1>(VMState*, TInt32, bool);
extern template TInt32 vectorNative<int, 2>(VMState*, TInt32, bool);
extern template TInt32 vectorNative<int, 3>(VMState*, TInt32, bool);
extern template TInt32 vectorNative<int, 4>(VMState*, TInt32, bool);
