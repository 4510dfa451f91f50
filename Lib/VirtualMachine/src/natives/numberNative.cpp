// Group 27, Number: absolute values of bytes and ints, ints in a radix.
#include "NativeValues.h"
#include "NumberFunctions.h"

using namespace NativeValues;

namespace {

// 3: n, radix: n as unsigned in the radix.
OString unsignedText(TInt32 n, TInt32 radix) {
    return OString::fromUnsigned(TUint32(n), radix);
}

constexpr NativeTable<1, 3> buildTable() {
    NativeTable<1, 3> t;
    t.put(1, MCB_NATIVE(map<TInt32, NumberFunctions::absByte>), 1);
    t.put(2, MCB_NATIVE(map<TInt32, NumberFunctions::absInt>), 1);
    t.put(3, MCB_NATIVE(combine<TInt32, unsignedText>), 2);
    return t;
}
constexpr auto kTable = buildTable();

}  // namespace

const NativeFamily numberNatives{kTable};
