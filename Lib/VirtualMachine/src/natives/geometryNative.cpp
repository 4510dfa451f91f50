// Groups 14 to 17: Range, Size, Position and Rectangle. r is a reference to a
// variable of the group's type; p and q are values in their slots. Checks
// throw ErrorHandling::InvalidArgument before anything changes.
#include "Geometry.h"
#include "NativeValues.h"

using namespace NativeValues;

namespace {

// ---- Range

// 3, 4: r, first, last; r, first, count. 11, 12: r, first: to the end.
CRange fromFirstLast(NativeArguments& args, NativeForm) {
    const TInt32 first = args.integer();
    return CRange::fromFirstLast(first, args.integer());
}
CRange fromFirstCount(NativeArguments& args, NativeForm) {
    const TInt32 first = args.integer();
    return CRange::fromFirstCount(first, args.integer());
}
CRange toEnd(NativeArguments& args, NativeForm) {
    return CRange::toEnd(args.integer());
}
// Form 0: first; form 1: count.
TInt32 rangeField(const CRange& r, NativeForm count) {
    return count ? r.count : r.first;
}
void setRangeField(CRange& r, NativeArguments& args, NativeForm count) {
    const TInt32 n = args.integer();
    count ? r.setCount(n) : r.setFirst(n);
}

constexpr NativeTable<1, 12> buildRangeTable() {
    NativeTable<1, 12> t;
    t.put(1, MCB_NATIVE(assign<CRange, zero<CRange>>), 1);
    t.put(2, MCB_NATIVE(assign<CRange, nextVariable<CRange>>), 2);
    t.put(3, MCB_NATIVE(assign<CRange, fromFirstLast>), 3);
    t.put(4, MCB_NATIVE(assign<CRange, fromFirstCount>), 3);
    t.putRun(5, 6, MCB_NATIVE(mapVariable<CRange, rangeField>), 1);
    t.putRun(7, 8, MCB_NATIVE(update<CRange, setRangeField>), 2);
    t.putRun(9, 10, MCB_NATIVE(combine<CRange, equality<CRange>>), 4);
    t.put(11, MCB_NATIVE(assign<CRange, toEnd>), 2);
    t.put(12, MCB_NATIVE(assign<CRange, toEnd>), 2);
    return t;
}

// ---- Size and Position share their nine indices; Size checks its values,
// and Position ignores a null variable in indices 1 to 3.

struct SizeRules {
    using Value = CSize;
    static constexpr bool kNullDoesNothing = false;
    static CSize make(TInt32 width, TInt32 height) { return CSize::checked(width, height); }
    static void set(CSize& s, bool first, TInt32 n) { first ? s.setWidth(n) : s.setHeight(n); }
    static TInt32 get(const CSize& s, bool first) { return first ? s.width : s.height; }
};

struct PositionRules {
    using Value = CPosition;
    static constexpr bool kNullDoesNothing = true;
    static CPosition make(TInt32 x, TInt32 y) { return {x, y}; }
    static void set(CPosition& p, bool first, TInt32 n) { (first ? p.x : p.y) = n; }
    static TInt32 get(const CPosition& p, bool first) { return first ? p.x : p.y; }
};

// 1: r: zero; 2: r, s: copy; 3: r, a, b: set. The form is the index.
template <typename Rules>
TInt32 setPair(NativeArguments& args, NativeForm index) {
    using Value = typename Rules::Value;
    if (Rules::kNullDoesNothing && args.integer() == 0) return args.none();
    Value v{0, 0};
    if (index == 2) {
        v = args.load<Value>(1);
    } else if (index == 3) {
        v = Rules::make(args[1], args[2]);
    }
    args.store<Value>(0, v);
    return args.none();
}
// Form 0: the first word; form 1: the second.
template <typename Rules>
TInt32 pairField(const typename Rules::Value& v, NativeForm second) {
    return Rules::get(v, !second);
}
template <typename Rules>
void setPairField(typename Rules::Value& v, NativeArguments& args, NativeForm second) {
    Rules::set(v, !second, args.integer());
}

template <typename Rules>
constexpr NativeTable<1, 9> buildPairTable() {
    using Value = typename Rules::Value;
    NativeTable<1, 9> t;
    for (TInt32 index = 1; index <= 3; ++index) t.put(index, MCB_NATIVE(setPair<Rules>), index, index);
    t.putRun(4, 5, MCB_NATIVE(mapVariable<Value, pairField<Rules>>), 1);
    t.putRun(6, 7, MCB_NATIVE(update<Value, setPairField<Rules>>), 2);
    t.putRun(8, 9, MCB_NATIVE(combine<Value, equality<Value>>), 4);
    return t;
}

// ---- Rectangle

CPosition positionOf(const CRectangle& r) {
    return r.position();
}
CSize sizeOf(const CRectangle& r) {
    return r.size();
}
// 6-11: x, y, width, height, right, bottom.
TInt32 rectangleField(const CRectangle& r, NativeForm which) {
    const TInt32 words[] = {r.x, r.y, r.width, r.height, r.right(), r.bottom()};
    return words[which];
}
// 12, 13: r, Position; r, Size (taken as they stand).
void setPosition(CRectangle& r, NativeArguments& args, NativeForm) {
    r.setPosition(args.value<CPosition>());
}
void setSize(CRectangle& r, NativeArguments& args, NativeForm) {
    r.setSize(args.value<CSize>());
}
// 14-19: x, y, width, height; width from right, height from bottom.
void setRectangleField(CRectangle& r, NativeArguments& args, NativeForm which) {
    const TInt32 n = args.integer();
    switch (which) {
        case 0:
            r.x = n;
            break;
        case 1:
            r.y = n;
            break;
        case 2:
            r.setWidth(n);
            break;
        case 3:
            r.setHeight(n);
            break;
        case 4:
            r.setRight(n);
            break;
        default:
            r.setBottom(n);
            break;
    }
}

constexpr NativeTable<1, 21> buildRectangleTable() {
    NativeTable<1, 21> t;
    t.put(1, MCB_NATIVE(assign<CRectangle, zero<CRectangle>>), 1);
    t.put(2, MCB_NATIVE(assign<CRectangle, nextVariable<CRectangle>>), 2);
    t.put(3, MCB_NATIVE(assign<CRectangle, nextValue<CRectangle>>), 5);  // r, Position, Size
    t.put(4, MCB_NATIVE(mapVariable<CRectangle, positionOf>), 1);        // one slot becomes two
    t.put(5, MCB_NATIVE(mapVariable<CRectangle, sizeOf>), 1);
    t.putRun(6, 11, MCB_NATIVE(mapVariable<CRectangle, rectangleField>), 1);
    t.put(12, MCB_NATIVE(update<CRectangle, setPosition>), 3);
    t.put(13, MCB_NATIVE(update<CRectangle, setSize>), 3);
    t.putRun(14, 19, MCB_NATIVE(update<CRectangle, setRectangleField>), 2);
    t.putRun(20, 21, MCB_NATIVE(combine<CRectangle, equality<CRectangle>>), 8);
    return t;
}

constexpr auto kRangeTable = buildRangeTable();
constexpr auto kSizeTable = buildPairTable<SizeRules>();
constexpr auto kPositionTable = buildPairTable<PositionRules>();
constexpr auto kRectangleTable = buildRectangleTable();

}  // namespace

const NativeFamily rangeNatives{kRangeTable};
const NativeFamily sizeNatives{kSizeTable};
const NativeFamily positionNatives{kPositionTable};
const NativeFamily rectangleNatives{kRectangleTable};
