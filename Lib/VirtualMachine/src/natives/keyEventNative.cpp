// KeyEvent natives (group 35): the fields of the key event handed to the
// application's key methods.
#include "KeyEvent.h"
#include "NativeTable.h"
#include "ObjectNatives.h"

TInt32 keyEventNative(VMState* state, TInt32 index) {
    if (index < 1 || index > 4) throwUnknownNativeIndex("KeyEvent: ", index);
    NativeArguments args(state, 1);
    const Vantel::KeyEvent& event = args.object<Vantel::KeyEvent>(0, Vantel::KeyEvent::kHeapType);
    switch (index) {
        case 1:
            return args.resultWord(event.keyCode());
        case 2:
            return args.resultWord(event.modifiers());
        case 3:
            return args.resultWord(event.scanCode());
        default:  // 4: a new string sharing the event's text
            return args.resultString(event.text());
    }
}

const NativeFamily keyEventNatives{SwitchFamily<runSwitch<keyEventNative>>::table};
