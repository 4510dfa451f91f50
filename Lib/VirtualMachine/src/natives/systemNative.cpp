// The System group (32): the client machine's own services (exit, restart,
// clocks, the application object, platform texts, the current date) and
// "dll entry" (index 99, ClientVM.cpp). Fonts and touch-event switching need
// the window and are refused with code 13 where there is none.
#include "ClientVM.h"
#include "DateTime.h"
#include "NativeTable.h"

namespace {

const char kCallstackText[] = "No Callstack available";
const char kDeviceIdentifier[] = "KeltuEmulatorIMEI";

[[noreturn]] void unsupported(const char* detail) {
    ErrorHandling::throwError(ErrorHandling::UnsupportedFeature, detail);
}

}  // namespace

void ClientVM::systemNative(TInt32 index) {
    VMState* s = &state();
    switch (index) {
        case 1:
            mServices.exit();
            return;
        case 2: {  // text
            NativeArguments args(s, 1);
            mServices.requestRestart(args.optionalString(0));
            args.none();
            ErrorHandling::throwError(ErrorHandling::VMRestart);
        }
        case 3:  // -> milliseconds since the start, low 32 bits
            NativeArguments(s, 0).resultWord(TInt32(mServices.millisSinceStart()));
            return;
        case 4:
            NativeArguments(s, 0).resultString(OString(kCallstackText));
            return;
        case 5: {  // obj
            NativeArguments args(s, 1);
            setApplicationObject(args[0]);
            args.none();
            return;
        }
        case 6:
            NativeArguments(s, 0).resultWord(mServices.systemNative6Query());
            return;
        case 7:
            NativeArguments(s, 0).resultWord(mServices.systemNative7Query());
            return;
        case 8:  // -> milliseconds since the epoch, low 32 bits
            NativeArguments(s, 0).resultWord(TInt32(mServices.currentTimeMillis()));
            return;
        case 9: {  // timezone -> the current date and time in a new cell
            NativeArguments args(s, 1);
            const Vantel::DateTime now = Vantel::DateTime::current(args[0]);
            args.resultWord(args.heap().createObjectInCell<Vantel::DateTime>(Vantel::DateTime::kHeapType, now).cell);
            return;
        }
        case 10:
        case 11:
        case 12:
            unsupported("fonts are not available");
        case 13:
            NativeArguments(s, 2).none();
            return;
        case 14:
            NativeArguments(s, 0).resultString(OString::fromCAppsString(mServices.platformName()));
            return;
        case 15:
            unsupported("touch events need the window");
        case 16:
            NativeArguments(s, 1).none();
            return;
        case 17:
            NativeArguments(s, 0).resultString(OString(kDeviceIdentifier));
            return;
        case 99:
            dllEntry();
            return;
        default:
            throwUnknownNativeIndex("System:", index);
    }
}

namespace {
TInt32 systemFamily(NativeArguments& args, TInt32 index) {
    args.client().systemNative(index);
    return args.state().stackTop;
}
}  // namespace

const NativeFamily systemNatives{SwitchFamily<systemFamily>::table};
