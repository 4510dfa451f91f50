// Encoder natives (group 28): strings to UTF-8 byte arrays and back.
#include "Encoder.h"
#include "NativeTable.h"
#include "ObjectNatives.h"

TInt32 encoderNative(VMState* state, TInt32 index) {
    switch (index) {
        case 1: {  // s -> new byte array
            NativeArguments args(state, 1);
            return args.resultWord(NativeArrays::newByteArray(args.heap(), Encoder::encodeUtf8(args.string(0))));
        }
        case 2: {  // bytes -> new string
            NativeArguments args(state, 1);
            const NativeArrays::ByteView bytes = NativeArrays::bytesOf(args, 0);
            return args.resultString(Encoder::decodeUtf8(bytes.bytes, bytes.count));
        }
        default:
            throwUnknownNativeIndex("Encoder: ", index);
    }
}

const NativeFamily encoderNatives{SwitchFamily<runSwitch<encoderNative>>::table};
