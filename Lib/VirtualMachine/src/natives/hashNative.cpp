// Hash natives (group 34): SHA-256 digests of byte arrays, in one step or fed
// piece by piece into a hash object.
#include "HashObject.h"
#include "NativeTable.h"
#include "ObjectNatives.h"

namespace {

HashObject& nextHash(NativeArguments& args) {
    return args.object<HashObject>(HashObject::kHeapType);
}

// 1: target, one unused slot; the target receives a fresh hash object.
TInt32 newHash(NativeArguments& args, NativeForm) {
    return args.constructInTarget<HashObject>(HashObject::kHeapType);
}
// 2: bytes, one unused slot -> a new byte array holding the digest of bytes.
TInt32 digestOfBytes(NativeArguments& args, NativeForm) {
    const NativeArrays::ByteView bytes = NativeArrays::nextBytes(args);
    return args.resultWord(NativeArrays::newByteArray(args.heap(), HashObject::digestOf(bytes.bytes, bytes.count)));
}
// 3: h, bytes; feeds bytes into h.
TInt32 feed(NativeArguments& args, NativeForm) {
    HashObject& hash = nextHash(args);
    const NativeArrays::ByteView bytes = NativeArrays::nextBytes(args);
    hash.addData(bytes.bytes, bytes.count);
    return args.none();
}
// 4: h -> a new byte array holding the digest of what h was fed so far.
TInt32 digestSoFar(NativeArguments& args, NativeForm) {
    return args.resultWord(NativeArrays::newByteArray(args.heap(), nextHash(args).digest()));
}

constexpr NativeTable<1, 4> kTable = [] {
    NativeTable<1, 4> t{};
    t.put(1, MCB_NATIVE(newHash), 2);
    t.put(2, MCB_NATIVE(digestOfBytes), 2);
    t.put(3, MCB_NATIVE(feed), 2);
    t.put(4, MCB_NATIVE(digestSoFar), 1);
    return t;
}();

}  // namespace

const NativeFamily hashNatives{kTable};
