// The array natives: one table over the shared indices 2 to 84, made for each
// element type, element width and kind of element (plain values or references).
#include "vectorNative.h"

#include <type_traits>

#include "NativeDispatch.h"
#include "NativeRangeCheck.h"
#include "NativeTable.h"
#include "OVector.h"

namespace {

// A range as first and last element.
struct Span {
    TInt64 first;
    TInt64 last;
    TInt32 count() const { return TInt32(last - first + 1); }
};

template <typename TYPE, int SIZE, bool primitive>
struct ArrayNatives {
    using Element = ObjectWrapper<TYPE, SIZE>;
    using Array = OVector<Element>;
    using Form = NativeForm;
    static constexpr TInt32 N = SIZE;  // slots of one element

    // ---- Arguments and results

    static Array& array(NativeArguments& args) { return args.object<Array>(GC_CODE_NATIVE); }
    // An element from its N slots; a byte comes from the low 8 bits of its slot.
    static Element element(NativeArguments& args) {
        Element e;
        for (TInt32 k = 0; k < N; ++k) e.values[k] = static_cast<TYPE>(args.integer());
        return e;
    }
    static void putElement(const NativeArguments& args, TInt32 slot, const Element& e) {
        for (TInt32 k = 0; k < N; ++k) args.slot(slot + k) = TInt32(e.values[k]);
    }

    // A range argument (first, count) over an array of `size` elements: a
    // negative first throws ErrorHandling::Range at once, a negative count runs to the end.
    static Span range(NativeArguments& args, TInt32 size) {
        const NativeArguments::Range r = args.range();
        return Span{r.start, r.count < 0 ? TInt64(size) - 1 : TInt64(r.start) + r.count - 1};
    }
    // A range argument taken as given.
    static Span givenRange(NativeArguments& args) {
        const TInt32 first = args.integer();
        return Span{first, TInt64(first) + args.integer() - 1};
    }
    // A range argument checked against `size` elements (a count below 0 runs
    // to the end); returns the accepted count.
    struct Checked {
        TInt32 first;
        TInt32 count;
    };
    static Checked checkedRange(NativeArguments& args, TInt32 size) {
        const TInt32 first = args.integer();
        return Checked{first, checkNativeRange(first, args.integer(), 0, size)};
    }
    static void checkRange(const Span& r, TInt32 size) {
        if (!Array::isRange(r.first, r.last, size)) ErrorHandling::throwError(ErrorHandling::Range);
    }

    // A new array stored into the target cell of argument `i`.
    static Array& newArrayIn(const NativeArguments& args, TInt32 i) {
        args.checkTarget(i);
        const TInt32 object = args.heap().createObject<Array>(GC_CODE_NATIVE, args.heap());
        args.store<TInt32>(i, object);
        return *args.heap().object<Array>(object, GC_CODE_NATIVE);
    }
    // A new array delivered one reference level deeper: the result is a new
    // cell holding it. The cell of an array of references is a holder whose
    // elements the collector marks as well, so that they stay alive for as
    // long as only the cell refers to the array.
    static Array& newArrayInCell(const NativeArguments& args) {
        VMHeap& heap = args.heap();
        const TInt32 object = heap.createObject<Array>(GC_CODE_NATIVE, heap);
        const TInt32 cell = heap.allocateWords(1, primitive ? GC_CODE_POINTER_CELL : GC_CODE_OBJECT_ARRAY_HOLDER);
        HeapEntry::ofReference(cell)->words()[0] = object;
        args.resultWord(cell);
        return *heap.object<Array>(object, GC_CODE_NATIVE);
    }
    // Elements of `source`'s range copied into `to`.
    static void copyRange(Element* to, const Array& source, const Span& r) {
        for (TInt32 i = 0; i < r.count(); ++i) to[i] = source.elements()[TInt32(r.first) + i];
    }

    // ---- New arrays in a target

    // 2: target, a: a copy.
    static TInt32 copy(NativeArguments& args, Form) {
        args.skip();
        const Array& a = array(args);
        newArrayIn(args, 0).insertAll(0, a);
        return args.none();
    }
    // 3: target, v, n: n copies of v.
    static TInt32 filled(NativeArguments& args, Form) {
        args.skip();
        const Element v = element(args);
        const TInt32 n = args.integer();
        if (n < 0) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
        Element* to = newArrayIn(args, 0).resetToCount(n);
        for (TInt32 i = 0; i < n; ++i) to[i] = v;
        return args.none();
    }
    // 4: a: the array itself, left where it is.
    static TInt32 sameArray(NativeArguments& args, Form) { return args.none(); }
    // 5: target, a, k: every k-th element. A bad k is refused before the array is read.
    static TInt32 stepped(NativeArguments& args, Form) {
        const TInt32 k = args[2];
        if (k < 1) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
        args.skip();
        const Array& a = array(args);
        const TInt32 n = TInt32((TInt64(a.count()) + k - 1) / k);
        Element* to = newArrayIn(args, 0).resetToCount(n);
        for (TInt32 i = 0; i < n; ++i) to[i] = a.elements()[i * k];
        return args.none();
    }
    // 28: target, src, R: a new array of src's range.
    static TInt32 newOfRange(NativeArguments& args, Form) {
        args.skip();
        const Array& src = array(args);
        const Span r = range(args, src.count());
        checkRange(r, src.count());
        copyRange(newArrayIn(args, 0).resetToCount(r.count()), src, r);
        return args.none();
    }
    // 29: target, v: a new array of v.
    static TInt32 newOfOne(NativeArguments& args, Form) {
        args.skip();
        const Element v = element(args);
        newArrayIn(args, 0).resetToCount(1)[0] = v;
        return args.none();
    }

    // ---- Queries

    // 6 (form 0), 7 (form 1, object arrays only): a, i: the element's address;
    // 6 of an object array gives the reference the element holds.
    static TInt32 elementAddress(NativeArguments& args, Form address) {
        Array& a = array(args);
        const TInt32 i = args.integer();
        if (primitive || address) return args.resultWord(a.addressOf(i));
        return args.resultWord(TInt32(a.at(i).values[0]));
    }
    // 8: a, i: the element beside the array; an object array's in its place.
    static TInt32 elementAt(NativeArguments& args, Form) {
        Array& a = array(args);
        const Element e = a.at(args.integer());
        if (!primitive) return args.resultWord(TInt32(e.values[0]));
        putElement(args, 1, e);
        return args.resultSlots(N + 1);
    }
    // 9, 10 (form 1: the last): a: the first or the last element.
    static TInt32 endElement(NativeArguments& args, Form last) {
        const Array& a = array(args);
        if (a.count() == 0) ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds);
        putElement(args, 0, a.elements()[last ? a.count() - 1 : 0]);
        return args.resultSlots(N);
    }
    static TInt32 count(NativeArguments& args, Form) { return args.resultWord(array(args).count()); }
    static TInt32 isEmpty(NativeArguments& args, Form) { return args.resultBool(array(args).count() == 0); }

    // ---- Editing in place

    // 13: dst, i, src: insert all of src at i.
    static TInt32 insertAllAt(NativeArguments& args, Form) {
        Array& dst = array(args);
        const TInt32 i = args.integer();
        dst.insertAll(i, array(args));
        return args.none();
    }
    // 14: dst, src, R, i: insert src's range at i.
    static TInt32 insertRangeAt(NativeArguments& args, Form) {
        Array& dst = array(args);
        const Array& src = array(args);
        const Span r = range(args, src.count());
        dst.insertRange(args.integer(), src, r.first, r.last);
        return args.none();
    }
    // 15: a, v, i: insert v at i.
    static TInt32 insertValueAt(NativeArguments& args, Form) {
        Array& a = array(args);
        const Element v = element(args);
        a.insertValue(args.integer(), v);
        return args.none();
    }
    // 16, 18 (form 1: append): dst, src: insert all of src at 0, or append it.
    static TInt32 insertAllAtEnd(NativeArguments& args, Form append) {
        Array& dst = array(args);
        dst.insertAll(append ? dst.count() : 0, array(args));
        return args.none();
    }
    // 17, 19 (form 1: append): a, v: insert v at 0, or append it.
    static TInt32 insertValueAtEnd(NativeArguments& args, Form append) {
        Array& a = array(args);
        const Element v = element(args);
        a.insertValue(append ? a.count() : 0, v);
        return args.none();
    }
    // 20: a, n: the contents n times.
    static TInt32 repeat(NativeArguments& args, Form) {
        Array& a = array(args);
        a.repeat(args.integer());
        return args.none();
    }
    // 21: a, i: remove element i.
    static TInt32 removeAt(NativeArguments& args, Form) {
        Array& a = array(args);
        const TInt32 i = args.integer();
        if (i < 0 || i >= a.count()) ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds);
        a.removeRange(i, i);
        return args.none();
    }
    // 22: a, R: remove the range.
    static TInt32 removeRange(NativeArguments& args, Form) {
        Array& a = array(args);
        const Span r = range(args, a.count());
        a.removeRange(r.first, r.last);
        return args.none();
    }
    // 23, 24 (form 1: at the end): a, n: remove the first or the last n elements.
    static TInt32 removeEnd(NativeArguments& args, Form atEnd) {
        Array& a = array(args);
        const TInt32 n = args.integer();
        const TInt32 size = a.count();
        if (n == 0) return args.none();
        if (n < 1 || n > size) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
        if (atEnd)
            a.removeRange(size - n, size - 1);
        else
            a.removeRange(0, n - 1);
        return args.none();
    }
    // 25: a: make empty.
    static TInt32 clear(NativeArguments& args, Form) {
        array(args).clear();
        return args.none();
    }
    // 26: dst, R, src: replace the range by all of src.
    static TInt32 replaceByAll(NativeArguments& args, Form) {
        Array& dst = array(args);
        const Span r = range(args, dst.count());
        dst.replaceRange(r.first, r.last, array(args));
        return args.none();
    }
    // 27: dst, R, v: replace the range by v.
    static TInt32 replaceByValue(NativeArguments& args, Form) {
        Array& dst = array(args);
        const Span r = range(args, dst.count());
        const Element v = element(args);
        dst.replaceRange(r.first, r.last, &v, 1);
        return args.none();
    }

    // ---- Natives with checked ranges

    // 81: dst, R, src: replace the checked range by src, or insert src there
    // when the range is empty.
    static TInt32 replaceChecked(NativeArguments& args, Form) {
        Array& dst = array(args);
        const Checked r = checkedRange(args, dst.count());
        const Array& src = array(args);
        if (r.count != 0)
            dst.replaceRange(r.first, TInt64(r.first) + r.count - 1, src);
        else
            dst.insertAll(r.first, src);
        return args.none();
    }
    // 82: src, R: a new array of the checked range, in a new cell.
    static TInt32 newOfCheckedRange(NativeArguments& args, Form) {
        const Array& src = array(args);
        const Checked checked = checkedRange(args, src.count());
        if (checked.count == 0) ErrorHandling::throwError(ErrorHandling::Range, "Invalid Range, the range is empty");
        const Span r{checked.first, TInt64(checked.first) + checked.count - 1};
        checkRange(r, src.count());
        copyRange(newArrayInCell(args).resetToCount(r.count()), src, r);
        return args.resultSlots(1);
    }
    // 83: dst, A, src, B: dst's range A replaced by src's range B; an empty A
    // inserts B at A's first; a B that is not a range of src changes nothing.
    static TInt32 replaceWithPart(NativeArguments& args, Form) {
        Array& dst = array(args);
        const TInt32 insertAt = args[1];
        const bool insert = args[2] == 0;
        const Span a = givenRange(args);
        const Array& src = array(args);
        const Span b = givenRange(args);
        if (insert) {
            dst.insertRange(insertAt, src, b.first, b.last);
        } else if (b.first == 0 && b.last == src.count() - 1) {
            dst.replaceRange(a.first, a.last, src);
        } else if (Array::isRange(b.first, b.last, src.count())) {
            dst.replaceRange(a.first, a.last, src, TInt32(b.first), TInt32(b.last));
        }
        return args.none();
    }
    // 84: a, A, b, B: b's range A followed by a's range B, in a new cell.
    static TInt32 joinedParts(NativeArguments& args, Form) {
        const Array& a = array(args);
        const Span ra = givenRange(args);
        const Array& b = array(args);
        const Span rb = givenRange(args);
        checkRange(ra, b.count());
        checkRange(rb, a.count());
        Element* to = newArrayInCell(args).resetToCount(ra.count() + rb.count());
        copyRange(to, b, ra);
        copyRange(to + ra.count(), a, rb);
        return args.resultSlots(1);
    }

    // 1 is reserved; 30 to 80 are unassigned; 7 is only the object arrays'.
    static constexpr NativeTable<2, 83> buildTable() {
        NativeTable<2, 83> t;
        t.put(2, MCB_NATIVE(copy), 2);
        t.put(3, MCB_NATIVE(filled), N + 2);
        t.put(4, MCB_NATIVE(sameArray), 0);
        t.put(5, MCB_NATIVE(stepped), 3);
        t.put(6, MCB_NATIVE(elementAddress), 2, 0);
        if (!primitive) t.put(7, MCB_NATIVE(elementAddress), 2, 1);
        t.put(8, MCB_NATIVE(elementAt), 2);
        t.putRun(9, 10, MCB_NATIVE(endElement), 1);
        t.put(11, MCB_NATIVE(count), 1);
        t.put(12, MCB_NATIVE(isEmpty), 1);
        t.put(13, MCB_NATIVE(insertAllAt), 3);
        t.put(14, MCB_NATIVE(insertRangeAt), 5);
        t.put(15, MCB_NATIVE(insertValueAt), N + 2);
        t.put(16, MCB_NATIVE(insertAllAtEnd), 2, 0);
        t.put(17, MCB_NATIVE(insertValueAtEnd), N + 1, 0);
        t.put(18, MCB_NATIVE(insertAllAtEnd), 2, 1);
        t.put(19, MCB_NATIVE(insertValueAtEnd), N + 1, 1);
        t.put(20, MCB_NATIVE(repeat), 2);
        t.put(21, MCB_NATIVE(removeAt), 2);
        t.put(22, MCB_NATIVE(removeRange), 3);
        t.putRun(23, 24, MCB_NATIVE(removeEnd), 2);
        t.put(25, MCB_NATIVE(clear), 1);
        t.put(26, MCB_NATIVE(replaceByAll), 4);
        t.put(27, MCB_NATIVE(replaceByValue), N + 3);
        t.put(28, MCB_NATIVE(newOfRange), 4);
        t.put(29, MCB_NATIVE(newOfOne), N + 1);
        t.put(81, MCB_NATIVE(replaceChecked), 4);
        t.put(82, MCB_NATIVE(newOfCheckedRange), 3);
        t.put(83, MCB_NATIVE(replaceWithPart), 6);
        t.put(84, MCB_NATIVE(joinedParts), 6);
        return t;
    }
};

template <typename TYPE, int SIZE, bool primitive>
constexpr NativeTable<2, 83> kArrayTable = ArrayNatives<TYPE, SIZE, primitive>::buildTable();

// The group that serves arrays of TYPE with SIZE words per element.
template <typename TYPE, int SIZE>
constexpr NativeGroup groupOf(bool primitive) {
    if (std::is_same<TYPE, signed char>::value) return NativeGroup::ByteArray;
    if (!primitive) return NativeGroup::ObjectArray;
    return SIZE == 1   ? NativeGroup::IntArray
           : SIZE == 2 ? NativeGroup::Array2
           : SIZE == 3 ? NativeGroup::Array3
                       : NativeGroup::Array4;
}

}  // namespace

const NativeFamily byteArrayNatives{kArrayTable<signed char, 1, true>};
const NativeFamily intArrayNatives{kArrayTable<int, 1, true>};
const NativeFamily array2Natives{kArrayTable<int, 2, true>};
const NativeFamily array3Natives{kArrayTable<int, 3, true>};
const NativeFamily array4Natives{kArrayTable<int, 4, true>};
const NativeFamily objectArrayNatives{kArrayTable<int, 1, false>};

template <typename TYPE, int SIZE>
TInt32 vectorNative(VMState* state, TInt32 index, bool primitive) {
    return NativeDispatcher::call(state, groupOf<TYPE, SIZE>(primitive), index);
}

template TInt32 vectorNative<signed char, 1>(VMState*, TInt32, bool);
template TInt32 vectorNative<int, 1>(VMState*, TInt32, bool);
template TInt32 vectorNative<int, 2>(VMState*, TInt32, bool);
template TInt32 vectorNative<int, 3>(VMState*, TInt32, bool);
template TInt32 vectorNative<int, 4>(VMState*, TInt32, bool);
