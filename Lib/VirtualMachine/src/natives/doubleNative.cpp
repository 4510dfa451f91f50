// Group 39, double: IEEE-754 double precision in two slots, the low word
// lower. r is a reference to a double variable.
#include <cmath>

#include "Comparison.h"
#include "FloatingArithmetic.h"
#include "NativeTable.h"
#include "NativeFamilies.h"
#include "NumberText.h"

TInt32 doubleNative(VMState* state, TInt32 index) {
    switch (index) {
        case 1:  // r: the value, its absolute value
        case 18: {
            NativeArguments args(state, 1);
            const double value = args.load<double>(0);
            return args.resultDouble(index == 1 ? value : std::fabs(value));
        }
        case 2:  // a, b: a + b, a - b, a * b, a / b
        case 3:
        case 4:
        case 5: {
            NativeArguments args(state, 4);
            return args.resultDouble(applyFloatingOperation<double>(index - 2, args.real(0), args.real(2)));
        }
        case 6: {  // a: -a
            NativeArguments args(state, 2);
            return args.resultDouble(-args.real(0));
        }
        case 7:  // r, b: the variable op= b
        case 8:
        case 9:
        case 10: {
            NativeArguments args(state, 3);
            args.store<double>(0, applyFloatingOperation<double>(index - 7, args.load<double>(0), args.real(1)));
            return args.none();
        }
        case 11: {  // r: text
            NativeArguments args(state, 1);
            return args.resultString(NumberText::fromDouble(args.load<double>(0)));
        }
        case 12:  // a, b: ==, !=, <, <=, >, >=
        case 13:
        case 14:
        case 15:
        case 16:
        case 17: {
            NativeArguments args(state, 4);
            return args.resultBool(Comparison::compare(Comparison::Kind(index - 12), args.real(0), args.real(2)));
        }
        case 19:  // r: the variable plus or minus 1, or 0
        case 20:
        case 21: {
            NativeArguments args(state, 1);
            const double value = index == 21 ? 0.0 : args.load<double>(0) + (index == 19 ? 1.0 : -1.0);
            args.store<double>(0, value);
            return args.none();
        }
        case 22: {  // s: parsed
            NativeArguments args(state, 1);
            return args.resultDouble(NumberText::toDouble(args.string(0)));
        }
        default:
            throwUnknownNativeIndex("double: ", index);
    }
}

const NativeFamily doubleNatives{SwitchFamily<runSwitch<doubleNative>>::table};
