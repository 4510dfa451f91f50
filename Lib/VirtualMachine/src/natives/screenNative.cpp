// Screen natives (group 31): the screen's size and orientation, repaint
// requests, screen blanking and orientation listeners, all served by the
// host. Orientation listeners are heap roots while they are registered.
#include "FrameworkServices.h"
#include "NativeTable.h"

namespace {

// 1: -> none; repaints the whole screen.
TInt32 repaintScreen(NativeArguments& args, NativeForm) {
    FrameworkServices& services = args.services();
    TInt32 width = 0, height = 0;
    services.getScreenSize(width, height);
    services.repaint(0, 0, width, height);
    return args.none();
}

// 2: -> width, height.
TInt32 screenSize(NativeArguments& args, NativeForm) {
    TInt32 width = 0, height = 0;
    args.services().getScreenSize(width, height);
    return args.resultWords(width, height);
}

// 3: orientation -> none.
TInt32 setOrientation(NativeArguments& args, NativeForm) {
    args.services().setOrientation(args.integer());
    return args.none();
}

// 4: -> orientation.
TInt32 orientation(NativeArguments& args, NativeForm) {
    return args.resultWord(args.services().getOrientation());
}

// 5: flag -> none.
TInt32 screenBlanking(NativeArguments& args, NativeForm) {
    args.services().setScreenBlanking(args.integer() != 0 ? 1 : 0);
    return args.none();
}

// 6: x, y, width, height -> none.
TInt32 repaintRectangle(NativeArguments& args, NativeForm) {
    const TInt32 x = args.integer();
    const TInt32 y = args.integer();
    const TInt32 width = args.integer();
    const TInt32 height = args.integer();
    args.services().repaint(x, y, width, height);
    return args.none();
}

// 7: listener -> none. The root is taken first: a listener that is not an
// object of the heap is refused before the host keeps it.
TInt32 addListener(NativeArguments& args, NativeForm) {
    const TInt32 listener = args.integer();
    args.heap().addRoot(listener);
    args.services().addOrientationListener(listener);
    return args.none();
}

// 8: listener -> none.
TInt32 removeListener(NativeArguments& args, NativeForm) {
    const TInt32 listener = args.integer();
    args.services().removeOrientationListener(listener);
    args.heap().removeRoot(listener);
    return args.none();
}

constexpr NativeTable<1, 8> buildTable() {
    NativeTable<1, 8> t;
    t.put(1, MCB_NATIVE(repaintScreen), 0);
    t.put(2, MCB_NATIVE(screenSize), 0);
    t.put(3, MCB_NATIVE(setOrientation), 1);
    t.put(4, MCB_NATIVE(orientation), 0);
    t.put(5, MCB_NATIVE(screenBlanking), 1);
    t.put(6, MCB_NATIVE(repaintRectangle), 4);
    t.put(7, MCB_NATIVE(addListener), 1);
    t.put(8, MCB_NATIVE(removeListener), 1);
    return t;
}
constexpr auto kTable = buildTable();

}  // namespace

const NativeFamily screenNatives{kTable};
