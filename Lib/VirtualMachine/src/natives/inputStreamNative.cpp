// Input stream natives (group 23): closing a reader, asking whether it is
// open, and reading bytes into new byte arrays.
#include <vector>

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
    std::vector<TUint8> bytes(static_cast<size_t>(count));
    if (!stream.read(bytes.data(), count)) ErrorHandling::throwError(ErrorHandling::IO);
    return args.resultWord(NativeArrays::newByteArray(args.heap(), bytes.data(), count));
}

constexpr NativeTable<1, 3> buildTable() {
    NativeTable<1, 3> t;
    t.put(1, closeNative<InputStream>, 1);
    t.put(2, isOpenNative<InputStream>, 1);
    t.put(3, readBytes, 2);
    return t;
}

constexpr auto kTable = buildTable();

}  // namespace

const NativeFamily inputStreamNatives{kTable};
