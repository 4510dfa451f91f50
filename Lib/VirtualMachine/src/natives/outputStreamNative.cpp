// Output stream natives (group 21): closing a writer, asking whether it is
// open, and writing byte arrays or ranges of them.
#include "NativeRangeCheck.h"
#include "StreamNatives.h"

using namespace StreamNatives;
using VANTEL::OutputStream;

namespace {

// Writes the bytes and hands them to the file at once: a write the file
// refuses, or one that ends short, is an error and never passes for success.
void writeAll(OutputStream& stream, const TUint8* bytes, TInt32 count) {
    if (count == 0) return;
    if (!stream.write(bytes, count) || !stream.flush()) ErrorHandling::throwError(ErrorHandling::IO);
}

// h, bytes -> none; writes the whole array.
TInt32 writeArray(NativeArguments& args, NativeForm) {
    OutputStream& stream = nextOpenStream<OutputStream>(args);
    const NativeArrays::ByteView bytes = NativeArrays::nextBytes(args);
    writeAll(stream, bytes.bytes, bytes.count);
    return args.none();
}

// h, range, bytes -> none; writes the bytes of the range.
TInt32 writeRange(NativeArguments& args, NativeForm) {
    StreamHolder* holder = nextHolder(args);
    const TInt32 first = args.integer();
    const TInt32 count = args.integer();
    const NativeArrays::ByteView bytes = NativeArrays::nextBytes(args);
    const TInt32 accepted = checkNativeRange(first, count, 0, bytes.count);
    OutputStream& stream = openStreamIn<OutputStream>(holder);
    writeAll(stream, bytes.bytes + (accepted ? first : 0), accepted);
    return args.none();
}

constexpr NativeTable<1, 4> buildTable() {
    NativeTable<1, 4> t;
    t.put(1, MCB_NATIVE(closeNative<OutputStream>), 1);
    t.put(2, MCB_NATIVE(isOpenNative<OutputStream>), 1);
    t.put(3, MCB_NATIVE(writeArray), 2);
    t.put(4, MCB_NATIVE(writeRange), 4);
    return t;
}

constexpr auto kTable = buildTable();

}  // namespace

const NativeFamily outputStreamNatives{kTable};
