#pragma once
// Arguments and results of one extension call on the operand stack.
//
// The `count` topmost slots are the arguments in push order (argument 0 was
// pushed first, the last one is on top). Read them by index, then leave the
// result with one of the result operations, which pop every argument and push
// what the call returns. A stack holding fewer slots than the call takes is
// refused with code 11 before anything is read.
#include "ErrorHandling.h"
#include "Types.h"
#include "VMState.h"

class ExtensionStack {
public:
    ExtensionStack(VMState* state, TInt32 count) : mState(state), mCount(count) {
        if (count < 0 || state->stackTop + 1 < count)
            ErrorHandling::throwError(ErrorHandling::Runtime, "operand stack underflow");
        mFirst = state->stackTop - count + 1;
    }

    TInt32 count() const { return mCount; }
    VMState& state() const { return *mState; }

    // Argument i, a 32-bit word.
    TInt32 operator[](TInt32 i) const {
        if (i < 0 || i >= mCount) ErrorHandling::throwError(ErrorHandling::Runtime, "no such extension argument");
        return mState->stack[mFirst + i];
    }

    // Pops every argument; returns the new stack top.
    TInt32 none() const { return mState->stackTop = mFirst - 1; }
    // Pops every argument and pushes one word.
    TInt32 result(TInt32 word) const {
        mState->stack[mFirst] = word;
        return mState->stackTop = mFirst;
    }

private:
    VMState* mState;
    TInt32 mCount;
    TInt32 mFirst = 0;
};
