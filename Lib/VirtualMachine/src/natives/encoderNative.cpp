// Encoder natives (group 28): strings to UTF-8 byte arrays and back.
#include "Encoder.h"
#include "NativeTable.h"
#include "ObjectNatives.h"

namespace {

// 1: s -> a new byte array holding s in UTF-8.
TInt32 encode(NativeArguments& args, NativeForm) {
    return args.resultWord(NativeArrays::newByteArray(args.heap(), Encoder::encodeUtf8(args.string())));
}
// 2: bytes -> a new string; malformed UTF-8 is refused.
TInt32 decode(NativeArguments& args, NativeForm) {
    const NativeArrays::ByteView bytes = NativeArrays::nextBytes(args);
    return args.resultString(Encoder::decodeUtf8(bytes.bytes, bytes.count));
}

constexpr NativeTable<1, 2> kTable = [] {
    NativeTable<1, 2> t{};
    t.put(1, MCB_NATIVE(encode), 1);
    t.put(2, MCB_NATIVE(decode), 1);
    return t;
}();

}  // namespace

const NativeFamily encoderNatives{kTable};
