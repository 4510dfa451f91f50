// Touch natives (group 38): the fields of one touch point. An index the group
// does not know leaves the stack as it is.
#include "NativeTable.h"
#include "ObjectNatives.h"
#include "Touch.h"

TInt32 touchNative(VMState* state, TInt32 index) {
    if (index < 1 || index > 3) return state->stackTop;
    NativeArguments args(state, 1);
    const Touch& touch = args.object<Touch>(0, Touch::kHeapType);
    switch (index) {
        case 1:
            return args.resultWord(touch.id());
        case 2:  // one slot becomes two
            return args.resultWords(touch.x(), touch.y());
        default:  // 3
            return args.resultWord(touch.state());
    }
}

const NativeFamily touchNatives{SwitchFamily<runSwitch<touchNative>>::table};
