// Input stream natives (group 23): closing a reader, asking whether it is
// open, and reading bytes into new byte arrays.
#include "OVector.h"
#include "StreamNatives.h"

using namespace StreamNatives;
using VANTEL::InputStream;

namespace {

// h, n -> a new byte array of the next n bytes; fewer left is a failed read.
TInt32 readBytes(NativeArguments& args, NativeForm) {
    StreamHolder* holder = nextHolder(args);
    const TInt32 count = args.integer();
    if (count < 0)
        ErrorHandling::throwError(ErrorHandling::InvalidArgument, "The number of bytes should be non-negative");
    InputStream& stream = openStreamIn<InputStream>(holder);
    if (count == 0) return args.resultWord(NativeArrays::newByteArray(args.heap(), nullptr, 0));
    // A count beyond the end fails before anything is allocated or consumed,
    // so that a huge count cannot exhaust memory and the position stays.
    if (stream.length() - stream.position() < count) ErrorHandling::throwError(ErrorHandling::IO);
    // The bytes go straight into the new array; after a failed read it is
    // garbage that nothing refers to.
    const TInt32 array = NativeArrays::newByteArray(args.heap(), nullptr, 0);
    auto& elements = args.heap().object<OByteVector>(array, GC_CODE_NATIVE)->elements();
    static_assert(sizeof(ObjectWrapper<signed char, 1>) == 1, "one byte per element");
    elements.resize(count);
    if (!stream.read(elements.data(), count)) ErrorHandling::throwError(ErrorHandling::IO);
    return args.resultWord(array);
}

constexpr NativeTable<1, 3> buildTable() {
    NativeTable<1, 3> t;
    t.put(1, MCB_NATIVE(closeNative<InputStream>), 1);
    t.put(2, MCB_NATIVE(isOpenNative<InputStream>), 1);
    t.put(3, MCB_NATIVE(readBytes), 2);
    return t;
}

constexpr auto kTable = buildTable();

}  // namespace

const NativeFamily inputStreamNatives{kTable};
