// Group 11, Fixed: 64-bit fixed-point numbers (32 integer and 32 fraction
// bits) in two slots, the fraction lower. r is a reference to a fixed variable.
#include "Comparison.h"
#include "NativeTable.h"
#include "NativeFamilies.h"
#include "ORaw.h"

namespace {

// Indices 7-10 and 12-15 in order.
constexpr ORaw::Operation kOperations[] = {ORaw::Operation::Add, ORaw::Operation::Subtract, ORaw::Operation::Multiply,
                                           ORaw::Operation::Divide};

}  // namespace

TInt32 fixedNative(VMState* state, TInt32 index) {
    switch (index) {
        case 1: {  // r: the value
            NativeArguments args(state, 1);
            return args.resultWide(args.load<TInt64>(0));
        }
        case 2: {  // byte: integer part
            NativeArguments args(state, 1);
            return args.resultWide(ORaw::fromInt(TInt8(args[0])));
        }
        case 3: {  // int: integer part
            NativeArguments args(state, 1);
            return args.resultWide(ORaw::fromInt(args[0]));
        }
        case 4: {  // string: parsed
            NativeArguments args(state, 1);
            return args.resultWide(ORaw::parse(args.string(0)));
        }
        case 5:  // x: |x|, -x
        case 6: {
            NativeArguments args(state, 2);
            const TInt64 x = args.wide(0);
            return args.resultWide(index == 5 ? ORaw::abs(x) : ORaw::neg(x));
        }
        case 7:  // x, y: x + y, x - y, x * y, x / y
        case 8:
        case 9:
        case 10: {
            NativeArguments args(state, 4);
            return args.resultWide(ORaw::apply(kOperations[index - 7], args.wide(0), args.wide(2)));
        }
        case 11: {  // x, y: x to the power y
            NativeArguments args(state, 4);
            return args.resultWide(ORaw::pow(args.wide(0), args.wide(2)));
        }
        case 12:  // r, y: the variable op= y
        case 13:
        case 14:
        case 15: {
            NativeArguments args(state, 3);
            args.store<TInt64>(0, ORaw::apply(kOperations[index - 12], args.load<TInt64>(0), args.wide(1)));
            return args.none();
        }
        case 16:  // r: the variable plus or minus 1
        case 17: {
            NativeArguments args(state, 1);
            const TInt64 x = args.load<TInt64>(0);
            args.store<TInt64>(0, index == 16 ? ORaw::add(x, ORaw::ONE) : ORaw::sub(x, ORaw::ONE));
            return args.none();
        }
        case 18:  // x, y: ==, !=, <, <=, >, >=
        case 19:
        case 20:
        case 21:
        case 22:
        case 23: {
            NativeArguments args(state, 4);
            return args.resultBool(Comparison::compare(Comparison::Kind(index - 18), args.wide(0), args.wide(2)));
        }
        case 24: {  // r, decimals: text
            NativeArguments args(state, 2);
            return args.resultString(ORaw::toText(args.load<TInt64>(0), args[1]));
        }
        case 25: {  // r: exact text
            NativeArguments args(state, 1);
            return args.resultString(ORaw::toText(args.load<TInt64>(0), -1));
        }
        case 26:  // x: rounded, ceiling, floor
        case 27:
        case 28: {
            NativeArguments args(state, 2);
            const TInt64 x = args.wide(0);
            return args.resultWord(index == 26 ? ORaw::round(x) : index == 27 ? ORaw::ceil(x) : ORaw::floor(x));
        }
        case 29:  // MIN, MAX
        case 30: {
            NativeArguments args(state, 0);
            return args.resultWide(index == 29 ? ORaw::MIN : ORaw::MAX);
        }
        case 31: {  // r: the variable becomes 0
            NativeArguments args(state, 1);
            args.store<TInt64>(0, 0);
            return args.none();
        }
        default:
            throwUnknownNativeIndex("Fixed: ", index);
    }
}

const NativeFamily fixedNatives{SwitchFamily<runSwitch<fixedNative>>::table};
