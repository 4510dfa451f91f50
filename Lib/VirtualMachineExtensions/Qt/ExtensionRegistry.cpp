/*
 * Routes each extension call either to a compiled-in extension or to a module loaded at run time.
 * callExtension first looks the number up in a fixed table; a match goes to builtInFor, which
 * creates the extension through the table's factory at the first call and keeps it in mBuiltIns.
 * Any other number is looked up in mLoaded and, if absent, loaded with dlopen and its
 * createExtension entry point. Loaded extensions are also appended to a process-wide list that is
 * never freed, so they outlive the registry's own map.
 */
#include "ExtensionRegistry.h"

#include <dlfcn.h>

#include <QDebug>
#include <QString>

#include "BrowserDLL.h"
#include "ErrorHandling.h"
#include "HttpDll.h"
#include "Maemo.h"
#include "Vec.h"
#include "VideoPlayerDLL.h"
#include "XMLDll.h"
#include "sensorsDLL.h"

namespace {

// Each factory is given the registry so it can pass on what its extension needs. The machine
// pointer is read at creation, so a machine set later through setVirtualMachine reaches only
// extensions created after that call.
std::shared_ptr<DLLInterface> createXml(ExtensionRegistry& registry) {
    return std::make_shared<XMLDll>(registry.virtualMachine(), &registry.frameworkServices());
}
std::shared_ptr<DLLInterface> createSensors(ExtensionRegistry&) {
    return std::make_shared<sensorsDLL>();
}
std::shared_ptr<DLLInterface> createVideoPlayer(ExtensionRegistry& registry) {
    return std::make_shared<VideoPlayerDLL>(registry.dllServices());
}
std::shared_ptr<DLLInterface> createBrowser(ExtensionRegistry&) {
    return std::make_shared<BrowserDLL>();
}
std::shared_ptr<DLLInterface> createPlatform(ExtensionRegistry& registry) {
    return std::make_shared<Maemo>(registry.virtualMachine());
}
std::shared_ptr<DLLInterface> createHttp(ExtensionRegistry&) {
    return std::make_shared<HttpDll>();
}

// The compiled-in extensions: their numbers are never looked for as modules.
const ExtensionRegistry::BuiltInKind kBuiltIns[] = {
    {19, "HTTP", createHttp, true},
    {20, "sensors", createSensors, true},
    {23, "XML", createXml, false},
    {24, "video player", createVideoPlayer, false},
    {25, "browser", createBrowser, false},
    {37, "platform", createPlatform, false},
};

// Every extension loaded in this process. Extensions and their libraries stay
// until the process ends, whatever becomes of the registry that loaded them.
Vec<VANTEL::Extension*>& keptExtensions() {
    // The list is allocated once and never freed, so no destructor runs for it when the process
    // exits.
    static Vec<VANTEL::Extension*>* kept = new Vec<VANTEL::Extension*>;
    return *kept;
}

}  // namespace

// The DLL services wrap the same framework services, so paths they resolve use the same
// application directory that load searches.
ExtensionRegistry::ExtensionRegistry(FrameworkServices& services, VirtualMachine* vm)
    : mFramework(services), mVm(vm), mDllServices(services) {}

// Loaded extensions are not destroyed with the registry: a module may have
// handed out objects or registered handlers that outlive it.
ExtensionRegistry::~ExtensionRegistry() = default;

// A linear search of the table; null means the number is to be loaded as a module.
const ExtensionRegistry::BuiltInKind* ExtensionRegistry::kindOf(TInt32 number) {
    for (const BuiltInKind& kind : kBuiltIns)
        if (kind.number == number) return &kind;
    return nullptr;
}

// Uses find rather than operator[], so a lookup never adds an empty entry.
DLLInterface* ExtensionRegistry::builtIn(TInt32 number) const {
    const auto found = mBuiltIns.find(number);
    return found == mBuiltIns.end() ? nullptr : found->second.get();
}

// Only compiled-in extensions are asked; loaded modules are never polled here. The null check
// skips an entry left empty by a factory that threw.
bool ExtensionRegistry::hasPendingWork() const {
    for (const auto& extension : mBuiltIns)
        if (extension.second && extension.second->hasPendingWork()) return true;
    return false;
}

VANTEL::Extension* ExtensionRegistry::loaded(TInt32 number) const {
    const auto found = mLoaded.find(number);
    return found == mLoaded.end() ? nullptr : found->second;
}

DLLInterface& ExtensionRegistry::builtInFor(const BuiltInKind& kind) {
    // operator[] inserts an empty pointer at the first call. The new extension is moved in only
    // after creation and setContext both succeed, so if either throws the entry stays empty and
    // the next call tries again.
    std::shared_ptr<DLLInterface>& extension = mBuiltIns[kind.number];
    if (!extension) {
        std::shared_ptr<DLLInterface> made = kind.create(*this);
        if (kind.wantsContext) made->setContext(mVm, nullptr);
        extension = std::move(made);
    }
    return *extension;
}

void ExtensionRegistry::callExtension(VMState* state, TInt32 number, TInt32 opcode) {
    // Table numbers always win. For example, 23 goes to the XML extension and is never looked for
    // as a file, while 42 is loaded from "42.so".
    if (const BuiltInKind* kind = kindOf(number)) {
        builtInFor(*kind).callDllNative(state, static_cast<unsigned int>(opcode));
        return;
    }
    VANTEL::Extension* extension = loaded(number);
    if (!extension) extension = load(number);
    if (!extension) ErrorHandling::throwError(ErrorHandling::VM, "DLL not supported");
    extension->callDllNative(state, static_cast<unsigned int>(opcode));
}

VANTEL::Extension* ExtensionRegistry::load(TInt32 number) {
    // For example, directory "/opt/app" and number 42 give "/opt/app/42.so".
    const QString file =
        QStringLiteral("%1/%2.so").arg(mFramework.getApplicationDirectory().toQString()).arg(number);
    // RTLD_GLOBAL makes the module's symbols available to modules loaded after it; RTLD_LAZY
    // resolves its functions at first use.
    void* library = dlopen(file.toUtf8().constData(), RTLD_LAZY | RTLD_GLOBAL);
    if (!library) {
        qDebug("dlopen() failed: %s", dlerror());
        return nullptr;
    }
    // Clears any earlier error, so a null result from dlsym can be told apart: a null symbol with
    // no pending error.
    dlerror();
    const auto create = reinterpret_cast<CreateExtensionFunction>(dlsym(library, "createExtension"));
    // The library handle is neither closed nor recorded here, so the next call runs dlopen again.
    if (!create) {
        const char* reason = dlerror();
        qDebug("Failed to resolve createExtension(): %s", reason ? reason : "null symbol");
        return nullptr;
    }
    VANTEL::Extension* extension = create(mVm, &mFramework);
    if (!extension) {
        qDebug("createExtension() returned null: %s", file.toUtf8().constData());
        return nullptr;
    }
    // Recorded in the process-wide list first, so the extension stays reachable after the registry
    // and its map are gone.
    keptExtensions().append(extension);
    mLoaded[number] = extension;
    return extension;
}
