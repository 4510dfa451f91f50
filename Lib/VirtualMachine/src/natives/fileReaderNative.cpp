// File reader natives (group 24): opening a file for reading and moving
// within it. The bytes are read through the InputStream natives.
#include "FileStreams.h"
#include "FrameworkServices.h"
#include "StreamNatives.h"

using namespace StreamNatives;
using VANTEL::InputStream;

namespace {

// target, path -> none; the target receives a reader of the file.
TInt32 openForReading(NativeArguments& args, NativeForm) {
    args.skip();
    const CAppsString path = nextPath(args, "Filename is empty");
    // A target that cannot take the holder is refused before the file is touched.
    args.checkTarget(0);
    std::unique_ptr<InputStream> stream(args.services().openFileForReading(path));
    if (!stream) couldNotOpen(path);
    return holdInTarget(args, std::move(stream));
}

constexpr NativeTable<1, 4> buildTable() {
    NativeTable<1, 4> t;
    t.put(1, MCB_NATIVE(openForReading), 2);
    t.put(2, MCB_NATIVE(setPositionNative<InputStream>), 2);
    t.put(3, MCB_NATIVE(positionNative<InputStream>), 1);
    t.put(4, MCB_NATIVE(lengthNative<InputStream>), 1);
    return t;
}

constexpr auto kTable = buildTable();

}  // namespace

const NativeFamily fileReaderNatives{kTable};
