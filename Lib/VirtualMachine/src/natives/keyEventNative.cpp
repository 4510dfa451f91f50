// KeyEvent natives (group 35): the fields of the key event handed to the
// application's key methods.
#include "KeyEvent.h"
#include "NativeTable.h"
#include "ObjectNatives.h"

namespace {

using Vantel::KeyEvent;

const KeyEvent& nextEvent(NativeArguments& args) {
    return args.object<KeyEvent>(KeyEvent::kHeapType);
}

// 1-3: e -> a number of the event.
template <TInt32 (KeyEvent::*Query)() const>
TInt32 number(NativeArguments& args, NativeForm) {
    return args.resultWord((nextEvent(args).*Query)());
}
// 4: e -> a new string sharing the event's text.
TInt32 text(NativeArguments& args, NativeForm) {
    return args.resultString(nextEvent(args).text());
}

constexpr NativeTable<1, 4> kTable = [] {
    NativeTable<1, 4> t{};
    t.put(1, MCB_NATIVE(number<&KeyEvent::keyCode>), 1);
    t.put(2, MCB_NATIVE(number<&KeyEvent::modifiers>), 1);
    t.put(3, MCB_NATIVE(number<&KeyEvent::scanCode>), 1);
    t.put(4, MCB_NATIVE(text), 1);
    return t;
}();

}  // namespace

const NativeFamily keyEventNatives{kTable};
