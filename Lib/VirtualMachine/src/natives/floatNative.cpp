// Group 36, Float: IEEE-754 single precision in one slot. r is a reference to
// a float variable.
#include "Comparison.h"
#include "FloatingArithmetic.h"
#include "NativeTable.h"
#include "NativeFamilies.h"
#include "NumberText.h"
#include "ORaw.h"

TInt32 floatNative(VMState* state, TInt32 index) {
    switch (index) {
        case 0: {  // fixed: to float
            NativeArguments args(state, 2);
            return args.resultFloat(ORaw::toFloat(args.wide(0)));
        }
        case 1:  // a, b: a + b, a - b, a * b, a / b
        case 2:
        case 3:
        case 4: {
            NativeArguments args(state, 2);
            return args.resultFloat(applyFloatingOperation<float>(index - 1, args.single(0), args.single(1)));
        }
        case 5: {  // a: -a
            NativeArguments args(state, 1);
            return args.resultFloat(-args.single(0));
        }
        case 6:  // r, b: the variable op= b
        case 7:
        case 8:
        case 9: {
            NativeArguments args(state, 2);
            args.store<float>(0, applyFloatingOperation<float>(index - 6, args.load<float>(0), args.single(1)));
            return args.none();
        }
        case 10: {  // a: text
            NativeArguments args(state, 1);
            return args.resultString(NumberText::fromFloat(args.single(0)));
        }
        case 11:  // a, b: ==, !=, <, <=, >, >=
        case 12:
        case 13:
        case 14:
        case 15:
        case 16: {
            NativeArguments args(state, 2);
            return args.resultBool(Comparison::compare(Comparison::Kind(index - 11), args.single(0), args.single(1)));
        }
        default:
            throwUnknownNativeIndex("Float: ", index);
    }
}

const NativeFamily floatNatives{SwitchFamily<runSwitch<floatNative>>::table};
