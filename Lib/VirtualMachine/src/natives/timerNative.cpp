// Timer natives (group 33): timer handles over the host's repeating timers.
// A handle is created not running; starting it names the listener whose
// "systemtimerevent" method each tick calls.
#include "NativeTable.h"
#include "SystemTimerHandle.h"

namespace {

SystemTimerHandle& handleOf(NativeArguments& args) {
    return args.object<SystemTimerHandle>(SystemTimerHandle::kHeapType);
}

// 1: target -> none; target receives a new handle that does not run.
TInt32 create(NativeArguments& args, NativeForm) {
    return args.constructInTarget<SystemTimerHandle>(SystemTimerHandle::kHeapType, args.services());
}

// 2: t, listener, delay -> none.
TInt32 start(NativeArguments& args, NativeForm) {
    SystemTimerHandle& handle = handleOf(args);
    const TInt32 listener = args.integer();
    const TInt32 delay = args.integer();
    // The handle marks its listener at every collection: it must be an object
    // of the heap (or null), never an arbitrary word.
    if (listener != 0) args.heap().liveEntry(listener);
    handle.start(listener, delay);
    return args.none();
}

// 3: t -> none.
TInt32 stop(NativeArguments& args, NativeForm) {
    handleOf(args).stop();
    return args.none();
}

// 4: t, delay -> none.
TInt32 retime(NativeArguments& args, NativeForm) {
    SystemTimerHandle& handle = handleOf(args);
    handle.setDelay(args.integer());
    return args.none();
}

constexpr NativeTable<1, 4> buildTable() {
    NativeTable<1, 4> t;
    t.put(1, MCB_NATIVE(create), 1);
    t.put(2, MCB_NATIVE(start), 3);
    t.put(3, MCB_NATIVE(stop), 1);
    t.put(4, MCB_NATIVE(retime), 2);
    return t;
}
constexpr auto kTable = buildTable();

}  // namespace

const NativeFamily timerNatives{kTable};
