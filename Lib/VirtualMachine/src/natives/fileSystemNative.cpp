// File system natives (group 25): existence tests, listings, creating, moving
// and deleting files and directories. Every path goes to the host's file
// services, which resolve it inside the application directory and refuse any
// path that could leave it.
#include "FileStreams.h"
#include "FrameworkServices.h"
#include "StreamNatives.h"

using namespace StreamNatives;

namespace {

using Services = FileSystemServices;
constexpr TInt32 kTruncate = 1;

// A service that reports failure raises code 7.
void require(bool succeeded) {
    if (!succeeded) ErrorHandling::throwError(ErrorHandling::IO);
}

// path -> -1 or 0; an empty path is 0 without asking the host.
template <bool (Services::*exists)(const CAppsString&)>
TInt32 existence(NativeArguments& args, NativeForm) {
    const CAppsString path = nextPath(args);
    return args.resultWord(!path.isEmpty() && (args.services().*exists)(path) ? -1 : 0);
}

// path -> none.
template <bool (Services::*operation)(const CAppsString&)>
TInt32 onPath(NativeArguments& args, NativeForm) {
    const CAppsString path = nextPath(args, "Path is empty");
    require((args.services().*operation)(path));
    return args.none();
}

// from, to -> none. Form 0 names files, form 1 directories.
template <bool (Services::*operation)(const CAppsString&, const CAppsString&)>
TInt32 fromTo(NativeArguments& args, NativeForm directories) {
    const CAppsString from = nextPath(args, directories ? "Source path is empty" : "Source filename is empty");
    const CAppsString to = nextPath(args, directories ? "Target path is empty" : "Target filename is empty");
    require((args.services().*operation)(from, to));
    return args.none();
}

// path -> a new object array of new strings. Form 0 lists the directories,
// form 1 the files.
TInt32 listing(NativeArguments& args, NativeForm files) {
    const CAppsString path = nextPath(args, "Path is empty");
    Vec<CAppsString> fileNames, directoryNames;
    require(args.services().listDirectory(path, fileNames, directoryNames));
    Vec<TInt32> cells;
    for (const CAppsString& name : files ? fileNames : directoryNames)
        cells.append(args.heap().allocateString(OString::fromCAppsString(name)).cell);
    return args.resultWord(NativeArrays::newObjectArray(args.heap(), cells));
}

// path -> none; an empty file, emptied when it exists.
TInt32 createFile(NativeArguments& args, NativeForm) {
    const CAppsString path = nextPath(args, "Path is empty");
    std::unique_ptr<VANTEL::OutputStream> stream(args.services().openFileForWriting(path, kTruncate));
    require(stream != nullptr);
    stream->close();
    return args.none();
}

constexpr NativeTable<1, 10> buildTable() {
    NativeTable<1, 10> t;
    t.put(1, MCB_NATIVE(existence<&Services::fileExists>), 1);
    t.put(2, MCB_NATIVE(existence<&Services::directoryExists>), 1);
    t.put(3, MCB_NATIVE(onPath<&Services::deleteFile>), 1);
    t.put(4, MCB_NATIVE(onPath<&Services::deleteDirectory>), 1);
    t.putRun(5, 6, MCB_NATIVE(listing), 1);
    t.put(7, MCB_NATIVE(createFile), 1);
    t.put(8, MCB_NATIVE(onPath<&Services::createDirectory>), 1);
    t.put(9, MCB_NATIVE(fromTo<&Services::moveFile>), 2, 0);
    t.put(10, MCB_NATIVE(fromTo<&Services::renameDirectory>), 2, 1);
    return t;
}

constexpr auto kTable = buildTable();

}  // namespace

const NativeFamily fileSystemNatives{kTable};
