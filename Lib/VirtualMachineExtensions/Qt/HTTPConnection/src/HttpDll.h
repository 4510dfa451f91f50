#pragma once
// HttpDll: extension 19. Requests, responses, headers and forms live in the
// VM heap; clients run their requests one at a time over Qt's network access
// and deliver every step to the request's observer through
// "<httpobserver>.handle event<httpresponse>", always from the event loop.
//
// Objects are created into target variables; handles (results that name an
// existing or a copied object) are new pointer cells; texts are new string
// values and bodies new byte arrays. A field's stream is handed back as the
// stream holder itself, as a target receives it; the value of a stream field
// is empty. Observers must be heap objects (the collector follows them).
//
// A response holds at most HttpContext::bodyLimit bytes (64 MiB) of body not
// yet taken; a reply that would exceed it ends with the network-error state.
// Redirects are delivered as they are, not followed.
#include <memory>

#include "DLLInterface.h"
#include "HttpContext.h"

// The extension's opcodes, as its calls are served (the generated reference
// reads them too).
struct NativeFamily;
extern const NativeFamily httpOpcodes;

class HttpDll final : public DLLInterface {
public:
    static constexpr const char* kObserverSignature = "<httpobserver>.handle event<httpresponse>";

    HttpDll();
    // Keeps the machine; its observer method is looked up for each new client.
    void setContext(VirtualMachine* vm, void* other) override;
    // An opcode outside the table throws code 11 "HTTPEngine: Unknown opcode: " + opcode.
    void callDllNative(VMState* state, unsigned int opcode) override;

    // Whether a request is running: a host without a window keeps its event
    // loop turning until this is false.
    bool hasPendingWork() const override { return mContext->running > 0; }

    // What the clients share; tests replace the delivery of events.
    HttpContext& context() { return *mContext; }
    VirtualMachine* virtualMachine() const { return mVm; }

private:
    VirtualMachine* mVm = nullptr;
    void* mOther = nullptr;
    std::shared_ptr<HttpContext> mContext;
};
