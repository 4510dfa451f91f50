#pragma once
// The interface of every extension compiled into the runtime. The registry
// creates one at its first call, gives it its context once and then passes it
// every call with its number.
#include "Types.h"
#include "VMState.h"

class VirtualMachine;

class DLLInterface {
public:
    virtual ~DLLInterface() = default;
    // Called once, right after creation; extensions that need the machine keep it.
    virtual void setContext(VirtualMachine* vm, void* other) {
        (void)vm;
        (void)other;
    }
    // Whether the extension still expects events from the event loop
    // (callbacks to make); the host keeps its loop running meanwhile.
    virtual bool hasPendingWork() const { return false; }
    // Performs operation `opcode` on the operand stack; failures are thrown.
    virtual void callDllNative(VMState* state, unsigned int opcode) = 0;
};
