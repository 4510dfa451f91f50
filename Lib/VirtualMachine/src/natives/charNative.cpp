// Group 10, Char: 16-bit characters in the low half of a slot.
#include "CharFunctions.h"
#include "NativeTable.h"
#include "NativeFamilies.h"

TInt32 charNative(VMState* state, TInt32 index) {
    switch (index) {
        case 1:  // x, c: c in lower or upper case, replacing x
        case 2: {
            NativeArguments args(state, 2);
            return args.resultWord(index == 1 ? CharFunctions::toLower(args[1]) : CharFunctions::toUpper(args[1]));
        }
        case 3:  // c: lower or upper case
        case 4: {
            NativeArguments args(state, 1);
            return args.resultWord(index == 3 ? CharFunctions::toLower(args[0]) : CharFunctions::toUpper(args[0]));
        }
        case 5:  // c: letter, digit, white space
        case 6:
        case 7: {
            NativeArguments args(state, 1);
            const TInt32 c = args[0];
            return args.resultBool(index == 5   ? CharFunctions::isLetter(c)
                                   : index == 6 ? CharFunctions::isDigit(c)
                                                : CharFunctions::isSpace(c));
        }
        case 8: {  // c: a string of it
            NativeArguments args(state, 1);
            return args.resultString(CharFunctions::toText(args[0]));
        }
        case 9: {  // n: a character
            NativeArguments args(state, 1);
            return args.resultWord(CharFunctions::fromInt(args[0]));
        }
        default:
            throwUnknownNativeIndex("Char: ", index);
    }
}

const NativeFamily charNatives{SwitchFamily<runSwitch<charNative>>::table};
