#pragma once
// VMState: the part of the machine that every native and every extension
// opcode works on. The fields lie in this order in the machine. Natives read
// their arguments from the top of the operand stack, change the stack top in
// place and may move the program counter (the interpreter then advances it
// past the native instruction).
#include "Types.h"

class VMHeap;

struct VMState {
    TInt32 programCounter = -1;  // code index of the current instruction; negative: stopped
    TInt32 stackTop = -1;        // index of the topmost used slot
    TInt32* stack = nullptr;     // slot 0 of the operand stack
    VMHeap* heap = nullptr;
};
