// Encoder natives (group 28): strings to UTF-8 byte arrays and back.
#include "Encoder.h"
#include "NativeSlots.h"
#include "ObjectNatives.h"

TInt32 encoderNative(VMState* state, TInt32 index) {
    switch (index) {
        case 1: {  // s -> new byte array
            NativeCall call(state, 1);
            return call.result(NativeArrays::newByteArray(call.heap(), Encoder::encodeUtf8(call.string(0))));
        }
        case 2: {  // bytes -> new string
            NativeCall call(state, 1);
            const NativeArrays::ByteView bytes = NativeArrays::bytesOf(call, 0);
            return call.resultString(Encoder::decodeUtf8(bytes.bytes, bytes.count));
        }
        default:
            unknownNative("Encoder: ", index);
    }
}
