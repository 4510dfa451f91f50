#pragma once
// ClientVM: the virtual machine as the host uses it. It loads the application
// image, finds the application's callback methods by signature, and turns each
// event the host delivers through ApplicationInterface into one complete
// invocation of the matching method. It binds the native library: every
// group goes to the standard dispatcher with a context that holds the host's
// services, the random generator and this machine, and extension natives go
// to the host's extension call.
#include "ApplicationInterface.h"
#include "CallbackTable.h"
#include "FrameworkServices.h"
#include "MersenneTwister.h"
#include "VirtualMachine.h"

namespace VANTEL {
class InputStream;
}
class NativeArguments;

class ClientVM : public VirtualMachine, public ApplicationInterface {
public:
    // The level of the result every callback asks for: none is used.
    static constexpr TInt32 kCallbackResultLevel = -1;

    // `services` (not owned) must outlive the machine.
    explicit ClientVM(FrameworkServices& services);
    ~ClientVM() override;

    // Reads the whole stream, loads it as an image under `name` and looks up
    // the callbacks and error methods in it. A stream that cannot be read
    // throws IO; a malformed image throws as the loader does.
    void loadApplication(VANTEL::InputStream& stream, const CAppsString& name);
    // Runs "::global::init" (nothing when the application lacks it).
    void runGlobalInit();

    // ---- ApplicationInterface.
    void drawGl() override;
    void runMain() override;
    void draw(TInt32 canvas) override;
    void key(TInt32 keyCode, TInt32 scanCode, TInt32 modifiers, const CAppsString& text, bool pressed) override;
    void pointer(TInt32 type, TInt32 x, TInt32 y, TInt32 modifiers) override;
    void systemTimerEvent(TInt32 listener) override;
    void orientationChanged(TInt32 listener, TInt32 orientation) override;
    void foreground() override;
    void background() override;
    void exit() override;
    VMHeap* vmHeap() override { return getHeap(); }
    void touches(const Vec<Touch>& points, TInt32 phase) override;
    bool isIdle() override { return currentHandle() == -1; }

    // ---- The natives.
    void nativeCall(TInt32 group, TInt32 index) override;
    void extensionNativeCall(TInt32 group, TInt32 index) override;

    // The application object (0 until the application registers one). A new
    // one replaces the previous one as a heap root.
    TInt32 applicationObject() const { return mApplicationObject; }
    void setApplicationObject(TInt32 object);

    TInt32 applicationImage() const { return mApplicationImage; }
    TInt32 callbackHandle(Callback callback) const { return mCallbackHandles[TInt32(callback)]; }
    FrameworkServices& services() { return mServices; }
    // The generator behind the Math group's random numbers.
    MersenneTwister& randomState() { return mRandom; }

    // "dll entry": loads the image named by the call's arguments (type,
    // file name) and calls its "dll entry" method in place of the native
    // instruction, as CALL would.
    void dllEntry(const NativeArguments& args);

private:
    struct Argument {
        TInt32 value;
        TInt32 givenLevel;
    };

    // Whether the callback is to be called now: the application has it and,
    // where it needs one, has registered its application object.
    bool wants(Callback callback) const;
    void deliver(Callback callback, std::initializer_list<Argument> arguments);
    // A new touch array holding a new touch object for every point.
    TInt32 touchArray(const Vec<Touch>& points);

    FrameworkServices& mServices;
    TInt32 mCallbackHandles[kCallbackCount];
    TInt32 mApplicationObject = 0;
    TInt32 mApplicationImage = -1;
    MersenneTwister mRandom;
};
