// Group 13, Color: one word 0xAARRGGBB. r is a reference to a colour variable.
#include "Color.h"
#include "NativeTable.h"
#include "NativeFamilies.h"

TInt32 colorNative(VMState* state, TInt32 index) {
    if (index >= Color::kFirstPredefinedIndex && index < Color::kFirstPredefinedIndex + Color::kPredefinedCount) {
        NativeArguments args(state, 0);
        return args.resultWord(TInt32(Color::kPredefined[index - Color::kFirstPredefinedIndex]));
    }
    switch (index) {
        case 1: {  // r: opaque white
            NativeArguments args(state, 1);
            args.store<TUint32>(0, Color::WHITE);
            return args.none();
        }
        case 2: {  // r, c
            NativeArguments args(state, 2);
            args.store<TInt32>(0, args[1]);
            return args.none();
        }
        case 3: {  // r, red, green, blue, alpha
            NativeArguments args(state, 5);
            args.store<TUint32>(0, Color::fromChannels(args[1], args[2], args[3], args[4]));
            return args.none();
        }
        case 4:  // c: red, green, blue, alpha
        case 5:
        case 6:
        case 7: {
            NativeArguments args(state, 1);
            return args.resultWord(Color::channel(TUint32(args[0]), Color::Channel(index - 4)));
        }
        case 8:  // r, n: sets red, green, blue, alpha
        case 9:
        case 10:
        case 11: {
            NativeArguments args(state, 2);
            args.store<TUint32>(0, Color::withChannel(args.load<TUint32>(0), Color::Channel(index - 8), args[1]));
            return args.none();
        }
        case 12:  // c1, c2: equal, different
        case 13: {
            NativeArguments args(state, 2);
            return args.resultBool((args[0] == args[1]) == (index == 12));
        }
        case 25: {  // red, green, blue, alpha
            NativeArguments args(state, 4);
            return args.resultWord(TInt32(Color::fromChannels(args[0], args[1], args[2], args[3])));
        }
        case 26: {  // red, green, blue: opaque
            NativeArguments args(state, 3);
            return args.resultWord(TInt32(Color::opaque(args[0], args[1], args[2])));
        }
        default:
            throwUnknownNativeIndex("Color: ", index);
    }
}

const NativeFamily colorNatives{SwitchFamily<runSwitch<colorNative>>::table};
