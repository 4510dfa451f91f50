// Hash natives (group 34): SHA-256 digests of byte arrays, in one step or fed
// piece by piece into a hash object.
#include "HashObject.h"
#include "NativeSlots.h"
#include "ObjectNatives.h"

namespace {

HashObject& hashOf(const NativeCall& call, TInt32 i) {
    return call.object<HashObject>(i, HashObject::kHeapType);
}

}  // namespace

TInt32 hashNative(VMState* state, TInt32 index) {
    switch (index) {
        case 1: {  // target, one unused slot -> none; target gets a fresh hash object
            NativeCall call(state, 2);
            return call.constructInTarget<HashObject>(HashObject::kHeapType);
        }
        case 2: {  // bytes, one unused slot -> new byte array holding the digest of bytes
            NativeCall call(state, 2);
            const NativeArrays::ByteView bytes = NativeArrays::bytesOf(call, 0);
            return call.result(NativeArrays::newByteArray(call.heap(), HashObject::digestOf(bytes.bytes, bytes.count)));
        }
        case 3: {  // h, bytes -> none
            NativeCall call(state, 2);
            HashObject& hash = hashOf(call, 0);
            const NativeArrays::ByteView bytes = NativeArrays::bytesOf(call, 1);
            hash.addData(bytes.bytes, bytes.count);
            return call.none();
        }
        case 4: {  // h -> new byte array holding the digest so far
            NativeCall call(state, 1);
            return call.result(NativeArrays::newByteArray(call.heap(), hashOf(call, 0).digest()));
        }
        default:
            unknownNative("Hash:", index);
    }
}
