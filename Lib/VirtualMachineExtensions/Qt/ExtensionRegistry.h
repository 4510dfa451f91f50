#pragma once
// ExtensionRegistry: finds the extension an EXT_NATIVE instruction names and
// hands it the call.
//
// The compiled-in extensions (HTTP 19, sensors 20, XML 23, video player 24,
// browser 25, platform 37) are created at their first call and kept. Every
// other number names a module "<number>.so" in the application directory,
// loaded at its first call and kept until the process ends; a load that fails
// is not remembered, so the next call tries again. A call that no extension
// takes throws code 10 "DLL not supported".
#include <map>
#include <memory>

#include "DLLInterface.h"
#include "DLLServices.h"
#include "Extension.h"
#include "FrameworkServices.h"

class ExtensionRegistry {
public:
    // `services` must outlive the registry; the machine may be given later
    // (the host creates it after its services).
    explicit ExtensionRegistry(FrameworkServices& services, VirtualMachine* vm = nullptr);
    ~ExtensionRegistry();
    ExtensionRegistry(const ExtensionRegistry&) = delete;
    ExtensionRegistry& operator=(const ExtensionRegistry&) = delete;

    void setVirtualMachine(VirtualMachine* vm) { mVm = vm; }
    VirtualMachine* virtualMachine() const { return mVm; }
    FrameworkServices& frameworkServices() const { return mFramework; }
    DLLServicesImpl& dllServices() { return mDllServices; }

    // Performs one extension call; failures are thrown.
    void callExtension(VMState* state, TInt32 number, TInt32 opcode);

    // Whether any compiled-in extension has work under way that the event
    // loop completes (DLLInterface::hasPendingWork).
    bool hasPendingWork() const;

    // The compiled-in extension with that number once it exists, else null.
    DLLInterface* builtIn(TInt32 number) const;
    // The loaded extension with that number, else null.
    VANTEL::Extension* loaded(TInt32 number) const;

    // How a compiled-in extension is made.
    using Factory = std::shared_ptr<DLLInterface> (*)(ExtensionRegistry& registry);
    struct BuiltInKind {
        TInt32 number;
        const char* name;
        Factory create;
        bool wantsContext;  // setContext(machine, null) right after creation
    };

private:
    static const BuiltInKind* kindOf(TInt32 number);
    DLLInterface& builtInFor(const BuiltInKind& kind);
    // The module's extension, or null when it cannot be loaded.
    VANTEL::Extension* load(TInt32 number);

    FrameworkServices& mFramework;
    VirtualMachine* mVm;
    DLLServicesImpl mDllServices;
    std::map<TInt32, std::shared_ptr<DLLInterface>> mBuiltIns;
    std::map<TInt32, VANTEL::Extension*> mLoaded;
};
