// Group 39, double: IEEE-754 double precision in two slots, the low word
// lower. r is a reference to a double variable.
#include <cmath>

#include "NumberText.h"
#include "RealNatives.h"

using namespace NativeValues;

namespace {

double absolute(double value) {
    return std::fabs(value);
}
// 19, 20: the variable plus or minus 1.
void step(double& value, NativeArguments&, NativeForm down) {
    value += down ? -1.0 : 1.0;
}

constexpr NativeTable<1, 22> buildTable() {
    NativeTable<1, 22> t;
    t.put(1, MCB_NATIVE(mapVariable<double, same<double>>), 1);  // r: the value
    RealNatives::putShared<double>(t, 2);
    t.put(11, MCB_NATIVE(mapVariable<double, NumberText::fromDouble>), 1);  // r: text
    t.put(18, MCB_NATIVE(mapVariable<double, absolute>), 1);
    t.putRun(19, 20, MCB_NATIVE(update<double, step>), 1);
    t.put(21, MCB_NATIVE(assign<double, zero<double>>), 1);
    t.put(22, MCB_NATIVE(mapString<NumberText::toDouble>), 1);  // s: parsed
    return t;
}
constexpr auto kTable = buildTable();

}  // namespace

const NativeFamily doubleNatives{kTable};
