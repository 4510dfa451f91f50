// Groups 14 to 17: Range, Size, Position and Rectangle. r is a reference to a
// variable of the group's type; p and q are values in their slots. Checks
// throw code 6 before anything changes.
#include "Geometry.h"
#include "NativeTable.h"
#include "NativeFamilies.h"

namespace {

// A two-word value in two argument slots.
template <typename Value>
Value pairAt(const NativeArguments& args, TInt32 slot) {
    return Value{args[slot], args[slot + 1]};
}

// 1 or 0 for p == q (equal) or p != q, each `Value` in its slots.
template <typename Value>
TInt32 compareValues(VMState* state, bool equal) {
    constexpr TInt32 kWords = TInt32(sizeof(Value) / 4);
    NativeArguments args(state, 2 * kWords);
    return args.resultBool((args.value<Value>(0) == args.value<Value>(kWords)) == equal);
}

// Size and Position share their nine indices; Size checks its values, and
// Position ignores a null variable in indices 1 to 3.
struct SizeRules {
    using Value = CSize;
    static constexpr const char* kPrefix = "Size: ";
    static constexpr bool kNullDoesNothing = false;
    static CSize make(TInt32 width, TInt32 height) { return CSize::checked(width, height); }
    static void set(CSize& s, bool first, TInt32 n) { first ? s.setWidth(n) : s.setHeight(n); }
    static TInt32 get(const CSize& s, bool first) { return first ? s.width : s.height; }
};

struct PositionRules {
    using Value = CPosition;
    static constexpr const char* kPrefix = "Position: ";
    static constexpr bool kNullDoesNothing = true;
    static CPosition make(TInt32 x, TInt32 y) { return {x, y}; }
    static void set(CPosition& p, bool first, TInt32 n) { (first ? p.x : p.y) = n; }
    static TInt32 get(const CPosition& p, bool first) { return first ? p.x : p.y; }
};

template <typename Rules>
TInt32 pairNative(VMState* state, TInt32 index) {
    using Value = typename Rules::Value;
    switch (index) {
        case 1:  // r: zero; r, s: copy; r, a, b: set
        case 2:
        case 3: {
            NativeArguments args(state, index);
            if (Rules::kNullDoesNothing && args[0] == 0) return args.none();
            const Value v = index == 1 ? Value{0, 0} : index == 2 ? args.load<Value>(1) : Rules::make(args[1], args[2]);
            args.store<Value>(0, v);
            return args.none();
        }
        case 4:  // r: first or second word
        case 5: {
            NativeArguments args(state, 1);
            return args.resultWord(Rules::get(args.load<Value>(0), index == 4));
        }
        case 6:  // r, n: sets the first or second word
        case 7: {
            NativeArguments args(state, 2);
            Value v = args.load<Value>(0);
            Rules::set(v, index == 6, args[1]);
            args.store<Value>(0, v);
            return args.none();
        }
        case 8:  // p, q: equal, different
        case 9:
            return compareValues<Value>(state, index == 8);
        default:
            throwUnknownNativeIndex(Rules::kPrefix, index);
    }
}

}  // namespace

TInt32 rangeNative(VMState* state, TInt32 index) {
    switch (index) {
        case 1: {  // r: (0, 0)
            NativeArguments args(state, 1);
            args.store<CRange>(0, CRange{0, 0});
            return args.none();
        }
        case 2: {  // r, s: copy
            NativeArguments args(state, 2);
            args.store<CRange>(0, args.load<CRange>(1));
            return args.none();
        }
        case 3:  // r, first, last; r, first, count
        case 4: {
            NativeArguments args(state, 3);
            args.store<CRange>(
                0, index == 3 ? CRange::fromFirstLast(args[1], args[2]) : CRange::fromFirstCount(args[1], args[2]));
            return args.none();
        }
        case 5:  // r: first, count
        case 6: {
            NativeArguments args(state, 1);
            const CRange r = args.load<CRange>(0);
            return args.resultWord(index == 5 ? r.first : r.count);
        }
        case 7:  // r, n: sets first, count
        case 8: {
            NativeArguments args(state, 2);
            CRange r = args.load<CRange>(0);
            index == 7 ? r.setFirst(args[1]) : r.setCount(args[1]);
            args.store<CRange>(0, r);
            return args.none();
        }
        case 9:  // p, q: equal, different
        case 10:
            return compareValues<CRange>(state, index == 9);
        case 11:  // r, first: from first to the end
        case 12: {
            NativeArguments args(state, 2);
            args.store<CRange>(0, CRange::toEnd(args[1]));
            return args.none();
        }
        default:
            throwUnknownNativeIndex("Range: ", index);
    }
}

TInt32 sizeNative(VMState* state, TInt32 index) {
    return pairNative<SizeRules>(state, index);
}

TInt32 positionNative(VMState* state, TInt32 index) {
    return pairNative<PositionRules>(state, index);
}

TInt32 rectangleNative(VMState* state, TInt32 index) {
    switch (index) {
        case 1: {  // r: all 0
            NativeArguments args(state, 1);
            args.store<CRectangle>(0, CRectangle{0, 0, 0, 0});
            return args.none();
        }
        case 2: {  // r, s: copy
            NativeArguments args(state, 2);
            args.store<CRectangle>(0, args.load<CRectangle>(1));
            return args.none();
        }
        case 3: {  // r, Position, Size
            NativeArguments args(state, 5);
            args.store<CRectangle>(0, CRectangle{args[1], args[2], args[3], args[4]});
            return args.none();
        }
        case 4:  // r: Position, Size (one slot becomes two)
        case 5: {
            NativeArguments args(state, 1);
            const CRectangle r = args.load<CRectangle>(0);
            args.slot(0) = index == 4 ? r.x : r.width;
            args.slot(1) = index == 4 ? r.y : r.height;
            return args.resultSlots(2);
        }
        case 6:  // r: x, y, width, height, right, bottom
        case 7:
        case 8:
        case 9:
        case 10:
        case 11: {
            NativeArguments args(state, 1);
            const CRectangle r = args.load<CRectangle>(0);
            const TInt32 words[] = {r.x, r.y, r.width, r.height, r.right(), r.bottom()};
            return args.resultWord(words[index - 6]);
        }
        case 12:  // r, Position; r, Size
        case 13: {
            NativeArguments args(state, 3);
            CRectangle r = args.load<CRectangle>(0);
            if (index == 12)
                r.setPosition(pairAt<CPosition>(args, 1));
            else
                r.setSize(pairAt<CSize>(args, 1));
            args.store<CRectangle>(0, r);
            return args.none();
        }
        case 14:  // r, n: sets x, y, width, height; width from right, height from bottom
        case 15:
        case 16:
        case 17:
        case 18:
        case 19: {
            NativeArguments args(state, 2);
            CRectangle r = args.load<CRectangle>(0);
            const TInt32 n = args[1];
            switch (index) {
                case 14:
                    r.x = n;
                    break;
                case 15:
                    r.y = n;
                    break;
                case 16:
                    r.setWidth(n);
                    break;
                case 17:
                    r.setHeight(n);
                    break;
                case 18:
                    r.setRight(n);
                    break;
                default:
                    r.setBottom(n);
                    break;
            }
            args.store<CRectangle>(0, r);
            return args.none();
        }
        case 20:  // p, q: equal, different
        case 21:
            return compareValues<CRectangle>(state, index == 20);
        default:
            throwUnknownNativeIndex("Rectangle: ", index);
    }
}

const NativeFamily rangeNatives{SwitchFamily<runSwitch<rangeNative>>::table};
const NativeFamily sizeNatives{SwitchFamily<runSwitch<sizeNative>>::table};
const NativeFamily positionNatives{SwitchFamily<runSwitch<positionNative>>::table};
const NativeFamily rectangleNatives{SwitchFamily<runSwitch<rectangleNative>>::table};
