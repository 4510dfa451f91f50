#pragma once
// The interface of an extension loaded from a shared object.
//
// An extension module exports one unmangled function,
//
//     extern "C" VANTEL::Extension* createExtension(VirtualMachine* vm, FrameworkServices* services);
//
// which the runtime calls once, at the first EXT_NATIVE instruction that names
// the module's number (the module is the file "<number>.so" in the
// application's directory). Returning null refuses the load. The extension
// then receives every call with that number: it reads its arguments from the
// operand stack, removes them and pushes its result (ExtensionStack.h helps),
// and reports a failure by throwing the runtime's error
// (ErrorHandling::throwError). Extensions live until the process ends.
#include "FrameworkServices.h"
#include "Types.h"
#include "VMState.h"

class VirtualMachine;

namespace VANTEL {

class Extension {
public:
    virtual ~Extension() = default;
    // Performs operation `opcode` on the operand stack.
    virtual void callDllNative(VMState* state, unsigned int opcode) = 0;
};

}  // namespace VANTEL

extern "C" {
// The type of the function every extension module exports as "createExtension".
typedef VANTEL::Extension* (*CreateExtensionFunction)(VirtualMachine* vm, FrameworkServices* services);
}
