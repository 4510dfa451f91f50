#include "debugNative.h"

#include "NativeTable.h"

void debugNative(VMState* state, TInt32 index, FrameworkServices& services) {
    switch (index) {
        case 1: {  // text
            NativeArguments args(state, 1);
            services.log(args.string(0));
            args.none();
            return;
        }
        case 2: {  // path; a null or empty path stops file logging
            NativeArguments args(state, 1);
            services.setLogFile(args.optionalString(0));
            args.none();
            return;
        }
        case 3:
            return;
        case 4: {  // -> the memory-usage report
            NativeArguments args(state, 0);
            OString report;
            args.heap().getMemUsage(&report);
            args.resultString(report);
            return;
        }
        default:
            throwUnknownNativeIndex("Debug: ", index);
    }
}

namespace {
TInt32 debugFamily(NativeArguments& args, TInt32 index) {
    debugNative(&args.state(), index, args.services());
    return args.state().stackTop;
}
}  // namespace

const NativeFamily debugNatives{SwitchFamily<debugFamily>::table};
