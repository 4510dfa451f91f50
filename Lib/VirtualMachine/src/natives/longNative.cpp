// Group 12, Long: 64-bit integers in heap boxes (heap type 2, 8 bytes). Every
// argument is a reference to a box; every new long is a new box.
#include "LongArithmetic.h"
#include "NativeDispatch.h"
#include "NativeFamilies.h"
#include "NativeValues.h"

using namespace NativeValues;
using LongArithmetic::Operation;

namespace {

TInt32 newLong(VMHeap& heap, TInt64 value) {
    const TInt32 box = heap.allocateWords(2, GC_CODE_WORDS);
    storeVariable<TInt64>(box, value);
    return box;
}

// The form is the LongArithmetic::Operation.
TInt64 operate(TInt64 a, TInt64 b, NativeForm operation) {
    return LongArithmetic::apply(Operation(operation), a, b);
}
// a, b: a new long a op b.
TInt32 newResult(NativeArguments& args, NativeForm operation) {
    const TInt64 a = args.load<TInt64>();
    const TInt64 b = args.load<TInt64>();
    return args.resultWord(newLong(args.heap(), operate(a, b, operation)));
}
// a, b: a op= b.
void operateWithBox(TInt64& a, NativeArguments& args, NativeForm operation) {
    a = operate(a, args.load<TInt64>(), operation);
}
// 11, 12: a plus or minus 1 (the form is Add or Subtract).
void step(TInt64& a, NativeArguments&, NativeForm operation) {
    a = operate(a, 1, operation);
}
// 10: a, s: s becomes a new long -a; a stays.
TInt32 negation(NativeArguments& args, NativeForm) {
    args.slot(1) = newLong(args.heap(), LongArithmetic::negate(args.load<TInt64>()));
    return args.resultSlots(2);
}
// 18-23: a, b: the comparison is written into b's slot, above the new top.
TInt32 comparison(NativeArguments& args, NativeForm order) {
    const TInt64 a = args.load<TInt64>();
    const TInt64 b = args.load<TInt64>();
    args.slot(1) = Comparison::compare(LongArithmetic::kComparisons[order], a, b) ? 1 : 0;
    return args.resultSlots(1);
}
TInt32 noOperation(NativeArguments& args, NativeForm) {
    return args.none();
}
TInt32 lowWord(TInt64 a) {
    return TInt32(TUint32(TUint64(a)));
}
TInt32 boxed(NativeArguments& args, NativeForm) {
    return args.resultWord(newLong(args.heap(), args.integer()));
}

constexpr NativeTable<1, 38> buildTable() {
    NativeTable<1, 38> t;
    t.put(1, MCB_NATIVE(assign<TInt64, zero<TInt64>>), 1);
    t.put(2, MCB_NATIVE(assign<TInt64, nextVariable<TInt64>>), 2);
    t.put(3, MCB_NATIVE(assign<TInt64, nextVariable<TInt64>>), 2);
    // 4 is reserved.
    for (NativeForm k = 0; k < 5; ++k) {
        const NativeForm arithmetic = TInt32(Operation::Add) + k, bitwise = TInt32(Operation::And) + k;
        t.put(5 + k, MCB_NATIVE(newResult), 2, arithmetic);
        t.put(13 + k, MCB_NATIVE(update<TInt64, operateWithBox>), 2, arithmetic);
        t.put(24 + k, MCB_NATIVE(newResult), 2, bitwise);
        t.put(29 + k, MCB_NATIVE(update<TInt64, operateWithBox>), 2, bitwise);
    }
    t.put(10, MCB_NATIVE(negation), 2);
    t.put(11, MCB_NATIVE(update<TInt64, step>), 1, TInt32(Operation::Add));
    t.put(12, MCB_NATIVE(update<TInt64, step>), 1, TInt32(Operation::Subtract));
    t.putRun(18, 23, MCB_NATIVE(comparison), 2);
    t.put(34, MCB_NATIVE(mapVariable<TInt64, OString::fromInt64>), 1);
    t.put(35, MCB_NATIVE(noOperation), 0);
    t.put(36, MCB_NATIVE(noOperation), 0);
    t.put(37, MCB_NATIVE(mapVariable<TInt64, lowWord>), 1);
    t.put(38, MCB_NATIVE(boxed), 1);
    return t;
}
constexpr auto kTable = buildTable();

}  // namespace

const NativeFamily longNatives{kTable};

TInt32 longNative(VMState* state, TInt32 index) {
    return NativeDispatcher::call(state, NativeGroup::Long, index);
}
