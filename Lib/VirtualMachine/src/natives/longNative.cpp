// Group 12, Long: 64-bit integers in heap boxes (heap type 2, 8 bytes). Every
// argument is a reference to a box; every new long is a new box.
#include "LongArithmetic.h"
#include "NativeTable.h"
#include "NativeFamilies.h"

namespace {

using LongArithmetic::Operation;

// The operations of indices 5-9 and 24-28 (new long) and 13-17 and 29-33 (in
// place), indexed by `index - kFirst...`.
constexpr Operation kArithmetic[] = {Operation::Add, Operation::Subtract, Operation::Multiply, Operation::Divide,
                                     Operation::Remainder};
constexpr Operation kBitwise[] = {Operation::And, Operation::Or, Operation::Xor, Operation::ShiftLeft,
                                  Operation::ShiftRight};

// The operation of a binary index, and whether it makes a new long.
bool binaryOperation(TInt32 index, Operation& op, bool& makesNew) {
    if (index >= 5 && index <= 9) {
        op = kArithmetic[index - 5];
        makesNew = true;
    } else if (index >= 13 && index <= 17) {
        op = kArithmetic[index - 13];
        makesNew = false;
    } else if (index >= 24 && index <= 28) {
        op = kBitwise[index - 24];
        makesNew = true;
    } else if (index >= 29 && index <= 33) {
        op = kBitwise[index - 29];
        makesNew = false;
    } else {
        return false;
    }
    return true;
}

TInt32 newLong(VMHeap& heap, TInt64 value) {
    const TInt32 box = heap.allocateWords(2, GC_CODE_WORDS);
    storeVariable<TInt64>(box, value);
    return box;
}

}  // namespace

TInt32 longNative(VMState* state, TInt32 index) {
    Operation op;
    bool makesNew;
    if (binaryOperation(index, op, makesNew)) {  // a, b
        NativeArguments args(state, 2);
        const TInt64 result = LongArithmetic::apply(op, args.load<TInt64>(0), args.load<TInt64>(1));
        if (makesNew) return args.resultWord(newLong(args.heap(), result));
        args.store<TInt64>(0, result);
        return args.none();
    }
    switch (index) {
        case 1: {  // a: becomes 0
            NativeArguments args(state, 1);
            args.store<TInt64>(0, 0);
            return args.none();
        }
        case 2:  // a, b: a receives b's value
        case 3: {
            NativeArguments args(state, 2);
            args.store<TInt64>(0, args.load<TInt64>(1));
            return args.none();
        }
        case 10: {  // a, s: s becomes a new long -a; a stays
            NativeArguments args(state, 2);
            args.slot(1) = newLong(args.heap(), LongArithmetic::negate(args.load<TInt64>(0)));
            return args.resultSlots(2);
        }
        case 11:  // a: incremented, decremented
        case 12: {
            NativeArguments args(state, 1);
            const Operation step = index == 11 ? Operation::Add : Operation::Subtract;
            args.store<TInt64>(0, LongArithmetic::apply(step, args.load<TInt64>(0), 1));
            return args.none();
        }
        case 18:  // a, b: ==, <, <=, !=, >, >= written into b's slot, above the new top
        case 19:
        case 20:
        case 21:
        case 22:
        case 23: {
            NativeArguments args(state, 2);
            const Comparison::Kind kind = LongArithmetic::kComparisons[index - LongArithmetic::kFirstComparisonIndex];
            args.slot(1) = Comparison::compare(kind, args.load<TInt64>(0), args.load<TInt64>(1)) ? 1 : 0;
            return args.resultSlots(1);
        }
        case 34: {  // a: decimal text
            NativeArguments args(state, 1);
            return args.resultString(OString::fromInt64(args.load<TInt64>(0)));
        }
        case 35:  // no operation
        case 36:
            return state->stackTop;
        case 37: {  // a: low 32 bits
            NativeArguments args(state, 1);
            return args.resultWord(TInt32(TUint32(TUint64(args.load<TInt64>(0)))));
        }
        case 38: {  // n: a new long
            NativeArguments args(state, 1);
            return args.resultWord(newLong(args.heap(), args[0]));
        }
        default:  // 4 is reserved
            throwUnknownNativeIndex("Long: ", index);
    }
}

const NativeFamily longNatives{SwitchFamily<runSwitch<longNative>>::table};
