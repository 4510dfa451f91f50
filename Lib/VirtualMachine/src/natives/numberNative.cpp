// Group 27, Number: absolute values of bytes and ints, ints in a radix.
#include "NativeTable.h"
#include "NativeFamilies.h"
#include "NumberFunctions.h"

TInt32 numberNative(VMState* state, TInt32 index) {
    switch (index) {
        case 1: {  // byte: absolute value
            NativeArguments args(state, 1);
            return args.resultWord(NumberFunctions::absByte(args[0]));
        }
        case 2: {  // int: absolute value
            NativeArguments args(state, 1);
            return args.resultWord(NumberFunctions::absInt(args[0]));
        }
        case 3: {  // n, radix: n as unsigned in the radix
            NativeArguments args(state, 2);
            return args.resultString(OString::fromUnsigned(TUint32(args[0]), args[1]));
        }
        default:
            throwUnknownNativeIndex("Number: ", index);
    }
}

const NativeFamily numberNatives{SwitchFamily<runSwitch<numberNative>>::table};
