#include "vectorNative.h"

#include "NativeTable.h"
#include "NativeRangeCheck.h"
#include "OVector.h"

namespace {

// A range as first and last element.
struct Span {
    TInt64 first;
    TInt64 last;
    TInt32 count() const { return TInt32(last - first + 1); }
};

template <typename TYPE, int SIZE>
class VectorCall {
    using Element = ObjectWrapper<TYPE, SIZE>;
    using Array = OVector<Element>;
    static constexpr TInt32 N = SIZE;  // slots of one element

public:
    VectorCall(VMState* state, bool primitive) : mState(state), mPrimitive(primitive) {}

    TInt32 call(TInt32 index);

private:
    NativeArguments arguments(TInt32 slots) const { return NativeArguments(mState, slots); }

    static Array& arrayAt(const NativeArguments& args, TInt32 slot) { return args.object<Array>(slot, GC_CODE_NATIVE); }
    static Element elementAt(const NativeArguments& args, TInt32 slot) {
        Element e;
        for (TInt32 k = 0; k < N; ++k) e.values[k] = static_cast<TYPE>(args[slot + k]);
        return e;
    }
    static void putElement(const NativeArguments& args, TInt32 slot, const Element& e) {
        for (TInt32 k = 0; k < N; ++k) args.slot(slot + k) = TInt32(e.values[k]);
    }

    // A range argument (first, count) over an array of `size` elements: a
    // negative first throws code 5 at once, a negative count runs to the end.
    static Span rangeAt(const NativeArguments& args, TInt32 slot, TInt32 size) {
        const TInt32 first = args[slot];
        const TInt32 count = args[slot + 1];
        if (first < 0) ErrorHandling::throwError(ErrorHandling::Range);
        return Span{first, count < 0 ? TInt64(size) - 1 : TInt64(first) + count - 1};
    }
    // A range argument taken as given.
    static Span givenRangeAt(const NativeArguments& args, TInt32 slot) {
        return Span{args[slot], TInt64(args[slot]) + args[slot + 1] - 1};
    }
    static void checkRange(const Span& r, TInt32 size) {
        if (!Array::isRange(r.first, r.last, size)) ErrorHandling::throwError(ErrorHandling::Range);
    }

    // A new array stored into the target cell in `slot`.
    static Array& newArrayIn(const NativeArguments& args, TInt32 slot) {
        args.checkTarget(slot);
        const TInt32 object = args.heap().createObject<Array>(GC_CODE_NATIVE, args.heap());
        args.store<TInt32>(slot, object);
        return *args.heap().object<Array>(object, GC_CODE_NATIVE);
    }
    // A new array delivered one reference level deeper: the result is a new
    // cell holding it. The cell of an array of references is a holder whose
    // elements the collector marks as well, so that they stay alive for as
    // long as only the cell refers to the array.
    Array& newArrayInCell(const NativeArguments& args) const {
        VMHeap& heap = args.heap();
        const TInt32 object = heap.createObject<Array>(GC_CODE_NATIVE, heap);
        const TInt32 cell = heap.allocateWords(1, mPrimitive ? GC_CODE_POINTER_CELL : GC_CODE_OBJECT_ARRAY_HOLDER);
        HeapEntry::ofReference(cell)->words()[0] = object;
        args.resultWord(cell);
        return *heap.object<Array>(object, GC_CODE_NATIVE);
    }

    // Elements of `source`'s range copied into a new array.
    static void copyRange(Array& target, const Array& source, const Span& r) {
        Element* to = target.resetToCount(r.count());
        for (TInt32 i = 0; i < r.count(); ++i) to[i] = source.elements()[TInt32(r.first) + i];
    }

    [[noreturn]] TInt32 unknown(TInt32 index) const { throwUnknownNativeIndex("Vector: ", index); }

    // Indices 23 and 24: remove the first or the last n elements.
    static void removeEnd(Array& a, TInt32 n, bool atStart) {
        const TInt32 size = a.count();
        if (n == 0) return;
        if (n < 1 || n > size) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
        if (atStart)
            a.removeRange(0, n - 1);
        else
            a.removeRange(size - n, size - 1);
    }

    VMState* mState;
    bool mPrimitive;
};

template <typename TYPE, int SIZE>
TInt32 VectorCall<TYPE, SIZE>::call(TInt32 index) {
    switch (index) {
        case 2: {  // target, a: a copy
            NativeArguments args = arguments(2);
            Array& a = arrayAt(args, 1);
            newArrayIn(args, 0).insertAll(0, a);
            return args.none();
        }
        case 3: {  // target, v, n: n copies of v
            NativeArguments args = arguments(N + 2);
            const TInt32 n = args[N + 1];
            if (n < 0) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
            const Element v = elementAt(args, 1);
            Element* to = newArrayIn(args, 0).resetToCount(n);
            for (TInt32 i = 0; i < n; ++i) to[i] = v;
            return args.none();
        }
        case 4:  // a: the array itself
            return mState->stackTop;
        case 5: {  // target, a, k: every k-th element
            NativeArguments args = arguments(3);
            const TInt32 k = args[2];
            if (k < 1) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
            Array& a = arrayAt(args, 1);
            const TInt32 size = a.count();
            const TInt32 n = TInt32((TInt64(size) + k - 1) / k);
            Element* to = newArrayIn(args, 0).resetToCount(n);
            for (TInt32 i = 0; i < n; ++i) to[i] = a.elements()[i * k];
            return args.none();
        }
        case 6:  // a, i: the element's address, or the reference an object array holds
        case 7: {
            if (index == 7 && mPrimitive) return unknown(index);
            NativeArguments args = arguments(2);
            Array& a = arrayAt(args, 0);
            if (mPrimitive || index == 7) return args.resultWord(a.addressOf(args[1]));
            return args.resultWord(TInt32(a.at(args[1]).values[0]));
        }
        case 8: {  // a, i: the element beside the array, or in its place
            NativeArguments args = arguments(2);
            const Element e = arrayAt(args, 0).at(args[1]);
            if (!mPrimitive) return args.resultWord(TInt32(e.values[0]));
            putElement(args, 1, e);
            return args.resultSlots(N + 1);
        }
        case 9:  // a: the first or the last element
        case 10: {
            NativeArguments args = arguments(1);
            Array& a = arrayAt(args, 0);
            if (a.count() == 0) ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds);
            putElement(args, 0, a.elements()[index == 9 ? 0 : a.count() - 1]);
            return args.resultSlots(N);
        }
        case 11: {  // a: count
            NativeArguments args = arguments(1);
            return args.resultWord(arrayAt(args, 0).count());
        }
        case 12: {  // a: empty?
            NativeArguments args = arguments(1);
            return args.resultBool(arrayAt(args, 0).count() == 0);
        }
        case 13: {  // dst, i, src: insert all of src at i
            NativeArguments args = arguments(3);
            arrayAt(args, 0).insertAll(args[1], arrayAt(args, 2));
            return args.none();
        }
        case 14: {  // dst, src, R, i: insert src's range at i
            NativeArguments args = arguments(5);
            Array& dst = arrayAt(args, 0);
            const Array& src = arrayAt(args, 1);
            const Span r = rangeAt(args, 2, src.count());
            dst.insertRange(args[4], src, r.first, r.last);
            return args.none();
        }
        case 15: {  // a, v, i: insert v at i
            NativeArguments args = arguments(N + 2);
            arrayAt(args, 0).insertValue(args[N + 1], elementAt(args, 1));
            return args.none();
        }
        case 16:  // dst, src: insert all of src at 0, or append it
        case 18: {
            NativeArguments args = arguments(2);
            Array& dst = arrayAt(args, 0);
            dst.insertAll(index == 16 ? 0 : dst.count(), arrayAt(args, 1));
            return args.none();
        }
        case 17:  // a, v: insert v at 0, or append it
        case 19: {
            NativeArguments args = arguments(N + 1);
            Array& a = arrayAt(args, 0);
            a.insertValue(index == 17 ? 0 : a.count(), elementAt(args, 1));
            return args.none();
        }
        case 20: {  // a, n: the contents n times
            NativeArguments args = arguments(2);
            arrayAt(args, 0).repeat(args[1]);
            return args.none();
        }
        case 21: {  // a, i: remove element i
            NativeArguments args = arguments(2);
            Array& a = arrayAt(args, 0);
            const TInt32 i = args[1];
            if (i < 0 || i >= a.count()) ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds);
            a.removeRange(i, i);
            return args.none();
        }
        case 22: {  // a, R: remove the range
            NativeArguments args = arguments(3);
            Array& a = arrayAt(args, 0);
            const Span r = rangeAt(args, 1, a.count());
            a.removeRange(r.first, r.last);
            return args.none();
        }
        case 23:  // a, n: remove the first or the last n elements
        case 24: {
            NativeArguments args = arguments(2);
            removeEnd(arrayAt(args, 0), args[1], index == 23);
            return args.none();
        }
        case 25: {  // a: make empty
            NativeArguments args = arguments(1);
            arrayAt(args, 0).clear();
            return args.none();
        }
        case 26: {  // dst, R, src: replace the range by all of src
            NativeArguments args = arguments(4);
            Array& dst = arrayAt(args, 0);
            const Span r = rangeAt(args, 1, dst.count());
            dst.replaceRange(r.first, r.last, arrayAt(args, 3));
            return args.none();
        }
        case 27: {  // dst, R, v: replace the range by v
            NativeArguments args = arguments(N + 3);
            Array& dst = arrayAt(args, 0);
            const Span r = rangeAt(args, 1, dst.count());
            const Element v = elementAt(args, 3);
            dst.replaceRange(r.first, r.last, &v, 1);
            return args.none();
        }
        case 28: {  // target, src, R: a new array of src's range
            NativeArguments args = arguments(4);
            const Array& src = arrayAt(args, 1);
            const Span r = rangeAt(args, 2, src.count());
            checkRange(r, src.count());
            copyRange(newArrayIn(args, 0), src, r);
            return args.none();
        }
        case 29: {  // target, v: a new array of v
            NativeArguments args = arguments(N + 1);
            const Element v = elementAt(args, 1);
            newArrayIn(args, 0).resetToCount(1)[0] = v;
            return args.none();
        }
        case 81: {  // dst, R, src: replace the checked range by src, or insert src
            NativeArguments args = arguments(4);
            Array& dst = arrayAt(args, 0);
            const TInt32 first = args[1];
            const TInt32 count = checkNativeRange(first, args[2], 0, dst.count());
            const Array& src = arrayAt(args, 3);
            if (count != 0)
                dst.replaceRange(first, TInt64(first) + count - 1, src);
            else
                dst.insertAll(first, src);
            return args.none();
        }
        case 82: {  // src, R: a new array of the checked range, in a new cell
            NativeArguments args = arguments(3);
            const Array& src = arrayAt(args, 0);
            const TInt32 first = args[1];
            const TInt32 count = checkNativeRange(first, args[2], 0, src.count());
            if (count == 0) ErrorHandling::throwError(ErrorHandling::Range, "Invalid Range, the range is empty");
            const Span r{first, TInt64(first) + count - 1};
            checkRange(r, src.count());
            copyRange(newArrayInCell(args), src, r);
            return args.resultSlots(1);
        }
        case 83: {  // dst, A, src, B
            NativeArguments args = arguments(6);
            Array& dst = arrayAt(args, 0);
            const Span a = givenRangeAt(args, 1);
            const Array& src = arrayAt(args, 3);
            const Span b = givenRangeAt(args, 4);
            if (args[2] == 0) {
                dst.insertRange(args[1], src, b.first, b.last);
            } else if (b.first == 0 && b.last == src.count() - 1) {
                dst.replaceRange(a.first, a.last, src);
            } else if (Array::isRange(b.first, b.last, src.count())) {
                dst.replaceRange(a.first, a.last, src, TInt32(b.first), TInt32(b.last));
            }
            return args.none();
        }
        case 84: {  // a, A, b, B: b's range A followed by a's range B, in a new cell
            NativeArguments args = arguments(6);
            const Array& a = arrayAt(args, 0);
            const Span ra = givenRangeAt(args, 1);
            const Array& b = arrayAt(args, 3);
            const Span rb = givenRangeAt(args, 4);
            checkRange(ra, b.count());
            checkRange(rb, a.count());
            Element* to = newArrayInCell(args).resetToCount(ra.count() + rb.count());
            for (TInt32 i = 0; i < ra.count(); ++i) to[i] = b.elements()[TInt32(ra.first) + i];
            for (TInt32 i = 0; i < rb.count(); ++i) to[ra.count() + i] = a.elements()[TInt32(rb.first) + i];
            return args.resultSlots(1);
        }
        default:  // 1 is reserved; 30 to 80 are unassigned
            return unknown(index);
    }
}

}  // namespace

template <typename TYPE, int SIZE>
TInt32 vectorNative(VMState* state, TInt32 index, bool primitive) {
    return VectorCall<TYPE, SIZE>(state, primitive).call(index);
}

template TInt32 vectorNative<signed char, 1>(VMState*, TInt32, bool);
template TInt32 vectorNative<int, 1>(VMState*, TInt32, bool);
template TInt32 vectorNative<int, 2>(VMState*, TInt32, bool);
template TInt32 vectorNative<int, 3>(VMState*, TInt32, bool);
template TInt32 vectorNative<int, 4>(VMState*, TInt32, bool);

namespace {
template <typename TYPE, int SIZE, bool primitive>
TInt32 arrayFamily(NativeArguments& args, TInt32 index) {
    return vectorNative<TYPE, SIZE>(&args.state(), index, primitive);
}
}  // namespace

const NativeFamily byteArrayNatives{SwitchFamily<arrayFamily<signed char, 1, true>>::table};
const NativeFamily intArrayNatives{SwitchFamily<arrayFamily<int, 1, true>>::table};
const NativeFamily array2Natives{SwitchFamily<arrayFamily<int, 2, true>>::table};
const NativeFamily array3Natives{SwitchFamily<arrayFamily<int, 3, true>>::table};
const NativeFamily array4Natives{SwitchFamily<arrayFamily<int, 4, true>>::table};
const NativeFamily objectArrayNatives{SwitchFamily<arrayFamily<int, 1, false>>::table};
