// File writer natives (group 22): opening a file for writing, emptied or kept
// for appending, and moving within it. The bytes are written through the
// OutputStream natives.
#include "FileStreams.h"
#include "FrameworkServices.h"
#include "StreamNatives.h"

using namespace StreamNatives;
using VANTEL::OutputStream;

namespace {

// The services' modes: 1 empties the file, 0 keeps its bytes and appends.
constexpr TInt32 kTruncate = 1;
constexpr TInt32 kAppend = 0;

// target, path, append -> none; the target receives a writer of the file.
TInt32 openForWriting(NativeArguments& args, NativeForm) {
    args.skip();
    const CAppsString path = nextPath(args, "Filename is empty");
    const TInt32 mode = args.integer() == 0 ? kTruncate : kAppend;
    // A target that cannot take the holder is refused before the file is touched.
    args.checkTarget(0);
    std::unique_ptr<OutputStream> stream(args.services().openFileForWriting(path, mode));
    if (!stream) couldNotOpen(path);
    return holdInTarget(args, std::move(stream));
}

constexpr NativeTable<1, 4> buildTable() {
    NativeTable<1, 4> t;
    t.put(1, MCB_NATIVE(openForWriting), 3);
    t.put(2, MCB_NATIVE(setPositionNative<OutputStream>), 2);
    t.put(3, MCB_NATIVE(positionNative<OutputStream>), 1);
    t.put(4, MCB_NATIVE(lengthNative<OutputStream>), 1);
    return t;
}

constexpr auto kTable = buildTable();

}  // namespace

const NativeFamily fileWriterNatives{kTable};
