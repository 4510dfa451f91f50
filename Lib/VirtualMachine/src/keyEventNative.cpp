// KeyEvent natives (group 35): the fields of the key event handed to the
// application's key methods.
#include "KeyEvent.h"
#include "NativeSlots.h"
#include "ObjectNatives.h"

TInt32 keyEventNative(VMState* state, TInt32 index) {
    if (index < 1 || index > 4) unknownNative("KeyEvent: ", index);
    NativeCall call(state, 1);
    const Vantel::KeyEvent& event = call.object<Vantel::KeyEvent>(0, Vantel::KeyEvent::kHeapType);
    switch (index) {
        case 1:
            return call.result(event.keyCode());
        case 2:
            return call.result(event.modifiers());
        case 3:
            return call.result(event.scanCode());
        default:  // 4: a new string sharing the event's text
            return call.resultString(event.text());
    }
}
