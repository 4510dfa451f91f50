#pragma once
// XMLDll: extension 23. Parses XML into a DOM document and lets the
// application walk and edit the tree and create new nodes.
//
// Parsers are created into a target variable from a file of the application
// directory (opcode 1), a byte array (26) or a string (27) and parsed with
// opcode 2. Nodes are handed out as new handles (a pointer cell holding an
// OXMLNode). Before the first parse a parser has no document: its document
// node is 0 and the nodes it creates are null nodes. A null node is a valid
// handle on which every operation has an empty result: "" for texts, type 0,
// empty arrays, 0 for related nodes and for changes, which do nothing.
#include "DLLInterface.h"
#include "FrameworkServices.h"

// The extension's opcodes, as its calls are served (the generated reference
// reads them too).
struct NativeFamily;
extern const NativeFamily xmlOpcodes;

class XMLDll final : public DLLInterface {
public:
    XMLDll(VirtualMachine* vm, FrameworkServices* services) : mVm(vm), mServices(services) {}
    // An opcode outside the table throws code 11 "XMLParser: Unknown opcode: " + opcode.
    void callDllNative(VMState* state, unsigned int opcode) override;
    VirtualMachine* virtualMachine() const { return mVm; }

private:
    VirtualMachine* mVm;
    FrameworkServices* mServices;
};
