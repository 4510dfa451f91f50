// Group 26, Math: functions over fixed-point numbers (two slots each), ints
// and bytes, and the machine's random generator.
#include <algorithm>

#include "FixedMath.h"
#include "NativeTable.h"
#include "NativeFamilies.h"

namespace {

using FixedFunction = TInt64 (*)(TInt64);

// Indices 1 to 9 and 11: one fixed argument, a fixed result.
FixedFunction unaryFunction(TInt32 index) {
    switch (index) {
        case 1:
            return FixedMath::sin;
        case 2:
            return FixedMath::cos;
        case 3:
            return FixedMath::tan;
        case 4:
            return FixedMath::asin;
        case 5:
            return FixedMath::acos;
        case 6:
            return FixedMath::atan;
        case 7:
            return FixedMath::toDegrees;
        case 8:
            return FixedMath::toRadians;
        case 9:
            return FixedMath::sqrt;
        case 11:
            return FixedMath::ln;
        default:
            return nullptr;
    }
}

// Indices 14-19: minimum (14-16) or maximum (17-19) of bytes, ints or fixed values.
TInt32 extreme(VMState* state, TInt32 index) {
    const bool minimum = index <= 16;
    switch ((index - 14) % 3) {
        case 0: {
            NativeArguments args(state, 2);
            const TInt32 a = TInt8(args[0]), b = TInt8(args[1]);
            return args.resultWord(minimum ? std::min(a, b) : std::max(a, b));
        }
        case 1: {
            NativeArguments args(state, 2);
            return args.resultWord(minimum ? std::min(args[0], args[1]) : std::max(args[0], args[1]));
        }
        default: {
            NativeArguments args(state, 4);
            const TInt64 x = args.wide(0), y = args.wide(2);
            return args.resultWide(minimum ? std::min(x, y) : std::max(x, y));
        }
    }
}

}  // namespace

TInt32 mathNative(VMState* state, TInt32 index, MersenneTwister& generator) {
    if (FixedFunction function = unaryFunction(index)) {
        NativeArguments args(state, 2);
        return args.resultWide(function(args.wide(0)));
    }
    switch (index) {
        case 10: {  // x, base: logarithm
            NativeArguments args(state, 4);
            return args.resultWide(FixedMath::log(args.wide(0), args.wide(2)));
        }
        case 12: {  // a, b: random int
            NativeArguments args(state, 2);
            return args.resultWord(FixedMath::randomInt(generator, args[0], args[1]));
        }
        case 13: {  // x, y: random fixed
            NativeArguments args(state, 4);
            return args.resultWide(FixedMath::randomFixed(generator, args.wide(0), args.wide(2)));
        }
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
            return extreme(state, index);
        case 20:  // E, PI, EPSILON
        case 21:
        case 22: {
            NativeArguments args(state, 0);
            return args.resultWide(index == 20 ? ORaw::E : index == 21 ? ORaw::PI : ORaw::EPSILON);
        }
        default:
            throwUnknownNativeIndex("Math: ", index);
    }
}

namespace {
TInt32 mathFamily(NativeArguments& args, TInt32 index) {
    return mathNative(&args.state(), index, args.random());
}
}  // namespace

const NativeFamily mathNatives{SwitchFamily<mathFamily>::table};
