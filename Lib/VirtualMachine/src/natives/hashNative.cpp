// Hash natives (group 34): SHA-256 digests of byte arrays, in one step or fed
// piece by piece into a hash object.
#include "HashObject.h"
#include "NativeTable.h"
#include "ObjectNatives.h"

namespace {

HashObject& hashOf(const NativeArguments& args, TInt32 i) {
    return args.object<HashObject>(i, HashObject::kHeapType);
}

}  // namespace

TInt32 hashNative(VMState* state, TInt32 index) {
    switch (index) {
        case 1: {  // target, one unused slot -> none; target gets a fresh hash object
            NativeArguments args(state, 2);
            return args.constructInTarget<HashObject>(HashObject::kHeapType);
        }
        case 2: {  // bytes, one unused slot -> new byte array holding the digest of bytes
            NativeArguments args(state, 2);
            const NativeArrays::ByteView bytes = NativeArrays::bytesOf(args, 0);
            return args.resultWord(
                NativeArrays::newByteArray(args.heap(), HashObject::digestOf(bytes.bytes, bytes.count)));
        }
        case 3: {  // h, bytes -> none
            NativeArguments args(state, 2);
            HashObject& hash = hashOf(args, 0);
            const NativeArrays::ByteView bytes = NativeArrays::bytesOf(args, 1);
            hash.addData(bytes.bytes, bytes.count);
            return args.none();
        }
        case 4: {  // h -> new byte array holding the digest so far
            NativeArguments args(state, 1);
            return args.resultWord(NativeArrays::newByteArray(args.heap(), hashOf(args, 0).digest()));
        }
        default:
            throwUnknownNativeIndex("Hash:", index);
    }
}

const NativeFamily hashNatives{SwitchFamily<runSwitch<hashNative>>::table};
