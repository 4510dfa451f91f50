// Group 11, Fixed: 64-bit fixed-point numbers (32 integer and 32 fraction
// bits) in two slots, the fraction lower. r is a reference to a fixed variable.
#include "NativeValues.h"
#include "ORaw.h"

using namespace NativeValues;

namespace {

// The four operations of indices 7-10 and 12-15, in order.
TInt64 operate(TInt64 x, TInt64 y, NativeForm operation) {
    return ORaw::apply(ORaw::Operation(operation), x, y);
}
// 16, 17: plus or minus 1.
void step(TInt64& x, NativeArguments&, NativeForm down) {
    x = down ? ORaw::sub(x, ORaw::ONE) : ORaw::add(x, ORaw::ONE);
}
TInt64 fromByte(TInt32 slot) {
    return ORaw::fromInt(TInt8(slot));
}
// 26-28: rounded, ceiling, floor.
TInt32 toInt(TInt64 x, NativeForm way) {
    return way == 0 ? ORaw::round(x) : way == 1 ? ORaw::ceil(x) : ORaw::floor(x);
}
// 24: r, decimals.
TInt32 text(NativeArguments& args, NativeForm) {
    const TInt64 x = args.load<TInt64>();
    return args.resultString(ORaw::toText(x, args.integer()));
}
OString exactText(TInt64 x) {
    return ORaw::toText(x, -1);
}

constexpr NativeTable<1, 31> buildTable() {
    NativeTable<1, 31> t;
    t.put(1, MCB_NATIVE(mapVariable<TInt64, same<TInt64>>), 1);
    t.put(2, MCB_NATIVE(map<TInt32, fromByte>), 1);
    t.put(3, MCB_NATIVE(map<TInt32, ORaw::fromInt>), 1);
    t.put(4, MCB_NATIVE(mapString<ORaw::parse>), 1);
    t.put(5, MCB_NATIVE(map<TInt64, ORaw::abs>), 2);
    t.put(6, MCB_NATIVE(map<TInt64, ORaw::neg>), 2);
    t.putRun(7, 10, MCB_NATIVE(combine<TInt64, operate>), 4);
    t.put(11, MCB_NATIVE(combine<TInt64, ORaw::pow>), 4);
    t.putRun(12, 15, MCB_NATIVE(update<TInt64, operateOn<TInt64, operate>>), 3);
    t.putRun(16, 17, MCB_NATIVE(update<TInt64, step>), 1);
    t.putRun(18, 23, MCB_NATIVE(combine<TInt64, compare<TInt64>>), 4);
    t.put(24, MCB_NATIVE(text), 2);
    t.put(25, MCB_NATIVE(mapVariable<TInt64, exactText>), 1);
    t.putRun(26, 28, MCB_NATIVE(map<TInt64, toInt>), 2);
    t.put(29, MCB_NATIVE(constant<TInt64, ORaw::MIN>), 0);
    t.put(30, MCB_NATIVE(constant<TInt64, ORaw::MAX>), 0);
    t.put(31, MCB_NATIVE(assign<TInt64, zero<TInt64>>), 1);
    return t;
}
constexpr auto kTable = buildTable();

}  // namespace

const NativeFamily fixedNatives{kTable};
