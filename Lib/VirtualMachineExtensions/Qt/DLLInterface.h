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
    // Performs operation `opcode` on the operand stack; failures are thrown.
    virtual void callDllNative(VMState* state, unsigned int opcode) = 0;
    // Whether the extension has work under way that only the event loop
    // completes (a request running, a process, sensor observers): a host
    // without a window keeps its loop turning while any extension says so.
    virtual bool hasPendingWork() const { return false; }
};
