// Touch natives (group 38): the fields of one touch point. An index the group
// does not know leaves the stack as it is.
#include "NativeTable.h"
#include "ObjectNatives.h"
#include "Touch.h"

namespace {

const Touch& nextTouch(NativeArguments& args) {
    return args.object<Touch>(Touch::kHeapType);
}

// 1: t -> its identifier.
TInt32 id(NativeArguments& args, NativeForm) {
    return args.resultWord(nextTouch(args).id());
}
// 2: t -> x, y (one slot becomes two).
TInt32 position(NativeArguments& args, NativeForm) {
    const Touch& touch = nextTouch(args);
    return args.resultWords(touch.x(), touch.y());
}
// 3: t -> its state.
TInt32 state(NativeArguments& args, NativeForm) {
    return args.resultWord(nextTouch(args).state());
}

constexpr NativeTable<1, 3> kTable = [] {
    NativeTable<1, 3> t{};
    t.put(1, MCB_NATIVE(id), 1);
    t.put(2, MCB_NATIVE(position), 1);
    t.put(3, MCB_NATIVE(state), 1);
    return t;
}();

}  // namespace

const NativeFamily touchNatives{kTable, true};
