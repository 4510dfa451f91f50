// The System group (32): the client machine's own services (exit, restart,
// clocks, the application object, platform texts, the current date) and
// "dll entry" (index 99, ClientVM.cpp). Fonts and touch-event switching need
// the window and are refused with code 13 where there is none.
#include "ClientVM.h"
#include "DateTime.h"
#include "HostNativeSupport.h"

using namespace HostNatives;

namespace {

const char kCallstackText[] = "No Callstack available";
const char kDeviceIdentifier[] = "KeltuEmulatorIMEI";

[[noreturn]] void unsupported(const char* detail) {
    ErrorHandling::throwError(ErrorHandling::UnsupportedFeature, detail);
}

}  // namespace

void ClientVM::systemNative(TInt32 index) {
    VMState* s = &state();
    VMHeap& h = heap();
    switch (index) {
        case 1:
            mServices.exit();
            return;
        case 2:  // text
            mServices.requestRestart(stringArgument(h, pop(s)));
            ErrorHandling::throwError(ErrorHandling::VMRestart);
        case 3:  // -> milliseconds since the start, low 32 bits
            push(s, TInt32(mServices.millisSinceStart()));
            return;
        case 4:
            push(s, newString(h, OString(kCallstackText)));
            return;
        case 5:  // obj
            setApplicationObject(pop(s));
            return;
        case 6:
            push(s, mServices.systemNative6Query());
            return;
        case 7:
            push(s, mServices.systemNative7Query());
            return;
        case 8:  // -> milliseconds since the epoch, low 32 bits
            push(s, TInt32(mServices.currentTimeMillis()));
            return;
        case 9: {  // timezone -> the current date and time in a new cell
            const Vantel::DateTime now = Vantel::DateTime::current(s->stack[s->stackTop]);
            s->stack[s->stackTop] = h.createObjectInCell<Vantel::DateTime>(Vantel::DateTime::kHeapType, now).cell;
            return;
        }
        case 10:
        case 11:
        case 12:
            unsupported("fonts are not available");
        case 13:
            s->stackTop -= 2;
            return;
        case 14:
            push(s, newString(h, OString::fromCAppsString(mServices.platformName())));
            return;
        case 15:
            unsupported("touch events need the window");
        case 16:
            s->stackTop -= 1;
            return;
        case 17:
            push(s, newString(h, OString(kDeviceIdentifier)));
            return;
        case 99:
            dllEntry();
            return;
        default:
            unknownIndex("System:", index);
    }
}
