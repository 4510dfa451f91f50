// Group 10, Char: 16-bit characters in the low half of a slot.
#include "CharFunctions.h"
#include "NativeValues.h"

using namespace NativeValues;

namespace {

constexpr NativeTable<1, 9> buildTable() {
    NativeTable<1, 9> t;
    // x, c: c in lower or upper case, replacing x.
    t.put(1, MCB_NATIVE(skippingFirst<map<TInt32, CharFunctions::toLower>>), 2);
    t.put(2, MCB_NATIVE(skippingFirst<map<TInt32, CharFunctions::toUpper>>), 2);
    t.put(3, MCB_NATIVE(map<TInt32, CharFunctions::toLower>), 1);
    t.put(4, MCB_NATIVE(map<TInt32, CharFunctions::toUpper>), 1);
    t.put(5, MCB_NATIVE(map<TInt32, CharFunctions::isLetter>), 1);
    t.put(6, MCB_NATIVE(map<TInt32, CharFunctions::isDigit>), 1);
    t.put(7, MCB_NATIVE(map<TInt32, CharFunctions::isSpace>), 1);
    t.put(8, MCB_NATIVE(map<TInt32, CharFunctions::toText>), 1);
    t.put(9, MCB_NATIVE(map<TInt32, CharFunctions::fromInt>), 1);
    return t;
}
constexpr auto kTable = buildTable();

}  // namespace

const NativeFamily charNatives{kTable};
