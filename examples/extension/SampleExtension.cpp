// A loadable extension module: built as "21.so" and placed in an application's
// directory, it serves EXT_NATIVE 21 for that application.
//
//   opcode 1 (a, b) -> a * a + b * b, and logs "sample: a, b -> result"
//   opcode 2 ()     -> how many times opcode 1 has run
//
// It is written against the extension headers alone (Extension.h,
// ExtensionStack.h and what they include).
#include "Extension.h"
#include "ExtensionStack.h"
#include "OString.h"

namespace {

class SampleExtension final : public VANTEL::Extension {
public:
    explicit SampleExtension(FrameworkServices* services) : mServices(services) {}

    void callDllNative(VMState* state, unsigned int opcode) override {
        switch (opcode) {
            case 1: {
                ExtensionStack args(state, 2);
                const TInt32 a = args[0];
                const TInt32 b = args[1];
                // Wraps around like the machine's own arithmetic.
                const TInt32 result = TInt32(TUint32(a) * TUint32(a) + TUint32(b) * TUint32(b));
                OString line("sample: ");
                line.append(OString::fromInt(a));
                line.append(OString(", "));
                line.append(OString::fromInt(b));
                line.append(OString(" -> "));
                line.append(OString::fromInt(result));
                mServices->log(line);
                ++mCalls;
                args.result(result);
                return;
            }
            case 2:
                ExtensionStack(state, 0).result(mCalls);
                return;
            default:
                ErrorHandling::throwError(ErrorHandling::VM, "Sample: unknown opcode");
        }
    }

private:
    FrameworkServices* mServices;
    TInt32 mCalls = 0;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) VANTEL::Extension* createExtension(VirtualMachine*,
                                                                                     FrameworkServices* services) {
    return new SampleExtension(services);
}
