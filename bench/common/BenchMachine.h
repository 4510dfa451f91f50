#pragma once
// The harness side of the benchmarks that time an assembled program: a machine
// whose Debug 1 hands an int to the harness, and the timing of one method.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CAppsString.h"
#include "ErrorHandling.h"
#include "NativeDispatch.h"
#include "VirtualMachine.h"

class FrameworkServices;

// A machine with the standard natives and, when given, the host's services.
class BenchMachine : public VirtualMachine {
public:
    explicit BenchMachine(FrameworkServices* services = nullptr) : mServices(services) {}
    std::vector<TInt32> reported;

    void nativeCall(TInt32 group, TInt32 index) override {
        VMState& s = state();
        if (group == TInt32(NativeGroup::Debug) && index == 1) {
            reported.push_back(s.stack[s.stackTop--]);
            return;
        }
        NativeContext context;
        context.state = &s;
        context.services = mServices;
        NativeDispatcher::call(context, group, index);
    }
    void extensionNativeCall(TInt32, TInt32) override {
        ErrorHandling::throwError(ErrorHandling::VM, "DLL not supported");
    }

private:
    FrameworkServices* mServices;
};

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Loads `image` under `name` into `vm`, runs `method` with the int n and
// returns the seconds the call took. A missing method ends the program.
inline double timeMethod(BenchMachine& vm, const char* name, const std::vector<char>& image, const char* method,
                         TInt32 n) {
    const TInt32 index = vm.load(CAppsString(name), reinterpret_cast<const TUint8*>(image.data()), TInt32(image.size()));
    const TInt32 handle = vm.getMethodHandle(CAppsString(method), index);
    if (handle < 0) {
        std::fprintf(stderr, "%s: the image has no %s\n", name, method);
        std::exit(1);
    }
    Vec<int> arguments;
    arguments.append(n);
    Vec<int> levels;
    levels.append(0);
    const auto start = std::chrono::steady_clock::now();
    vm.invokeMethod(handle, arguments, levels, 0, false);
    return secondsSince(start);
}
