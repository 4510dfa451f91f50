// Group 36, Float: IEEE-754 single precision in one slot. r is a reference to
// a float variable.
#include "NumberText.h"
#include "ORaw.h"
#include "RealNatives.h"

using namespace NativeValues;

namespace {

constexpr NativeTable<0, 17> buildTable() {
    NativeTable<0, 17> t;
    t.put(0, MCB_NATIVE(map<TInt64, ORaw::toFloat>), 2);  // fixed: to float
    RealNatives::putShared<float>(t, 1);
    t.put(10, MCB_NATIVE(map<float, NumberText::fromFloat>), 1);  // a: text
    return t;
}
constexpr auto kTable = buildTable();

}  // namespace

const NativeFamily floatNatives{kTable};
