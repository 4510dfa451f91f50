// Group 26, Math: functions over fixed-point numbers (two slots each), ints
// and bytes, and the machine's random generator.
#include <algorithm>

#include "FixedMath.h"
#include "NativeValues.h"

using namespace NativeValues;

namespace {

// 14-19: the minimum (form 0) or maximum (form 1) of two bytes, ints or fixed values.
template <typename T>
T extreme(T a, T b, NativeForm maximum) {
    return maximum ? std::max(a, b) : std::min(a, b);
}
TInt32 byteExtreme(TInt32 a, TInt32 b, NativeForm maximum) {
    return extreme<TInt32>(TInt8(a), TInt8(b), maximum);
}

// 12: a, b: a random int; 13: x, y: a random fixed value.
TInt32 randomInt(NativeArguments& args, NativeForm) {
    const TInt32 a = args.integer();
    const TInt32 b = args.integer();
    return args.resultWord(FixedMath::randomInt(args.random(), a, b));
}
TInt32 randomFixed(NativeArguments& args, NativeForm) {
    const TInt64 x = args.wide();
    const TInt64 y = args.wide();
    return args.resultWide(FixedMath::randomFixed(args.random(), x, y));
}

constexpr NativeTable<1, 22> buildTable() {
    NativeTable<1, 22> t;
    t.put(1, MCB_NATIVE(map<TInt64, FixedMath::sin>), 2);
    t.put(2, MCB_NATIVE(map<TInt64, FixedMath::cos>), 2);
    t.put(3, MCB_NATIVE(map<TInt64, FixedMath::tan>), 2);
    t.put(4, MCB_NATIVE(map<TInt64, FixedMath::asin>), 2);
    t.put(5, MCB_NATIVE(map<TInt64, FixedMath::acos>), 2);
    t.put(6, MCB_NATIVE(map<TInt64, FixedMath::atan>), 2);
    t.put(7, MCB_NATIVE(map<TInt64, FixedMath::toDegrees>), 2);
    t.put(8, MCB_NATIVE(map<TInt64, FixedMath::toRadians>), 2);
    t.put(9, MCB_NATIVE(map<TInt64, FixedMath::sqrt>), 2);
    t.put(10, MCB_NATIVE(combine<TInt64, FixedMath::log>), 4);  // x, base
    t.put(11, MCB_NATIVE(map<TInt64, FixedMath::ln>), 2);
    t.put(12, MCB_NATIVE(randomInt), 2);
    t.put(13, MCB_NATIVE(randomFixed), 4);
    for (NativeForm maximum = 0; maximum <= 1; ++maximum) {
        t.put(14 + 3 * maximum, MCB_NATIVE(combine<TInt32, byteExtreme>), 2, maximum);
        t.put(15 + 3 * maximum, MCB_NATIVE(combine<TInt32, extreme<TInt32>>), 2, maximum);
        t.put(16 + 3 * maximum, MCB_NATIVE(combine<TInt64, extreme<TInt64>>), 4, maximum);
    }
    t.put(20, MCB_NATIVE(constant<TInt64, ORaw::E>), 0);
    t.put(21, MCB_NATIVE(constant<TInt64, ORaw::PI>), 0);
    t.put(22, MCB_NATIVE(constant<TInt64, ORaw::EPSILON>), 0);
    return t;
}
constexpr auto kTable = buildTable();

}  // namespace

const NativeFamily mathNatives{kTable};
