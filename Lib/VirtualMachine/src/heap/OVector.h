#pragma once
// OVector: the array object behind an array variable (a native object of heap
// type 8). It owns a buffer of elements, its capacity and its count; the
// buffer is a plain heap entry in the data region, since bytecode reads and
// writes elements through addresses that the array natives hand out.
//
// ObjectWrapper<T, N> is one element: N values of T (a byte, or N words).
//
// The edits below are those of the array natives. Positions and ranges count
// elements; a range is given by its first and last element. Insertions grow
// the buffer to exactly the size needed (single values grow it by a quarter,
// so that appending one at a time stays linear); removals keep the elements in
// place while the new count exceeds half the capacity, and otherwise move them
// to a buffer of exactly the new count.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "GCArray.h"
#include "HeapVecAllocator.h"

template <typename T, int N>
struct ObjectWrapper {
    T values[N];
};

template <typename Element>
class OVector : public GCArray {
    static_assert(std::is_trivially_copyable<Element>::value, "elements are moved as plain bytes");

public:
    explicit OVector(VMHeap& heap) : mAllocator(heap), mElements(&mAllocator) {}
    OVector(const OVector&) = delete;
    OVector& operator=(const OVector&) = delete;

    TInt32 count() const { return mElements.size(); }
    TInt32 capacity() const { return mElements.capacity(); }
    Vec<Element>& elements() { return mElements; }
    const Vec<Element>& elements() const { return mElements; }

    TInt32 elementCount() const override { return mElements.size(); }
    TInt32 elementBlock() const override { return HeapVecAllocator<Element>::referenceOf(mElements.data()); }

    // Element i; i outside [0, count) throws IndexOutOfBounds.
    Element& at(TInt32 i) {
        if (i < 0 || i >= count()) ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds);
        return mElements.data()[i];
    }
    // The VM address of element i (IndexOutOfBounds outside [0, count)).
    TInt32 addressOf(TInt32 i) { return TInt32(VmMemory::toWord(&at(i))); }

    // Whether [first, last] lies inside an array of `size` elements and is not empty.
    static bool isRange(TInt64 first, TInt64 last, TInt32 size) { return first >= 0 && first <= last && last < size; }

    void append(const Element& value) { insertValue(count(), value); }

    // Inserts one value at `position` (IndexOutOfBounds outside [0, count]).
    void insertValue(TInt32 position, const Element& value) {
        checkPosition(position);
        const Element copy = value;  // the value may lie in the buffer that moves
        splice(position, 0, &copy, 1, Growth::Amortised);
    }

    // Inserts `source`'s elements first..last at `position` (IndexOutOfBounds outside
    // [0, count]). A range that does not lie in `source` inserts nothing.
    void insertRange(TInt32 position, const OVector& source, TInt64 first, TInt64 last) {
        checkPosition(position);
        if (!isRange(first, last, source.count())) return;
        Vec<Element> copy;
        const Element* from = source.span(TInt32(first), TInt32(last), copy, this);
        splice(position, 0, from, TInt32(last - first + 1), Growth::Exact);
    }
    void insertAll(TInt32 position, const OVector& source) { insertRange(position, source, 0, source.count() - 1); }

    // Removes first..last; a range outside the array or an empty one throws Range.
    void removeRange(TInt64 first, TInt64 last) {
        if (!isRange(first, last, count())) ErrorHandling::throwError(ErrorHandling::Range);
        splice(TInt32(first), TInt32(last - first + 1), nullptr, 0, Growth::Exact);
    }

    // Replaces first..last by the n elements at `values`, which must not lie
    // in this array. With n = 0 the range is removed (Range when it is not
    // one); otherwise a range outside the array changes nothing.
    void replaceRange(TInt64 first, TInt64 last, const Element* values, TInt32 n) {
        if (n == 0) {
            removeRange(first, last);
            return;
        }
        if (!isRange(first, last, count())) return;
        splice(TInt32(first), TInt32(last - first + 1), values, n, Growth::Exact);
    }
    // Replaces first..last by `source`'s elements sourceFirst..sourceLast,
    // which lie in `source` or are none (sourceLast = sourceFirst - 1).
    // `source` may be this array.
    void replaceRange(TInt64 first, TInt64 last, const OVector& source, TInt32 sourceFirst, TInt32 sourceLast) {
        Vec<Element> copy;
        const TInt32 n = sourceLast - sourceFirst + 1;
        const Element* from = n > 0 ? source.span(sourceFirst, sourceLast, copy, this) : nullptr;
        replaceRange(first, last, from, n);
    }
    void replaceRange(TInt64 first, TInt64 last, const OVector& source) {
        replaceRange(first, last, source, 0, source.count() - 1);
    }

    // Makes the array n zero elements in a buffer of exactly n; returns them.
    Element* resetToCount(TInt32 n) {
        if (n < 0) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
        clear();
        reallocate(checkedCount(n));
        mElements.resize(n);
        return mElements.data();
    }

    // Count, capacity and buffer cleared.
    void clear() { mElements = Vec<Element>(&mAllocator); }

    // The contents repeated n times (n >= 0; 0 empties the array).
    void repeat(TInt32 n) {
        if (n < 0) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
        const TInt32 size = count();
        if (n == 0) {
            if (size) removeRange(0, size - 1);
            return;
        }
        if (n == 1 || size == 0) return;
        const TInt32 total = checkedCount(TInt64(size) * n);
        if (total > capacity()) reallocate(total);
        mElements.resize(total);
        Element* data = mElements.data();
        for (TInt32 copy = 1; copy < n; ++copy) std::memcpy(data + TInt64(copy) * size, data, bytes(size));
    }

private:
    enum class Growth { Exact, Amortised };

    void checkPosition(TInt32 position) const {
        if (position < 0 || position > count()) ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds);
    }
    // The most elements one buffer may hold.
    static constexpr TInt64 kMaxCount = VMHeap::kLargestEntry / TInt64(sizeof(Element));

    static TInt32 checkedCount(TInt64 n) {
        if (n > kMaxCount) ErrorHandling::throwError(ErrorHandling::Runtime, "out of heap memory");
        return TInt32(n);
    }
    static size_t bytes(TInt64 n) { return size_t(n) * sizeof(Element); }

    // Elements first..last of this array; copied into `copy` when this array
    // is `target`, which is about to change.
    const Element* span(TInt32 first, TInt32 last, Vec<Element>& copy, const OVector* target) const {
        const Element* from = mElements.data() + first;
        if (this != target) return from;
        copy.resize(last - first + 1);
        std::memcpy(copy.data(), from, bytes(last - first + 1));
        return copy.data();
    }

    // Moves the elements into a buffer of exactly `newCapacity` elements (no
    // buffer for 0), keeping at most that many of them.
    void reallocate(TInt32 newCapacity) {
        Vec<Element> fresh(&mAllocator);
        if (newCapacity > 0) {
            fresh.reserve(newCapacity);
            const TInt32 kept = count() < newCapacity ? count() : newCapacity;
            fresh.resize(kept);
            if (kept > 0) std::memcpy(fresh.data(), mElements.data(), bytes(kept));
        }
        mElements = std::move(fresh);
    }

    // Replaces `removed` elements at `first` by the n elements at `values`
    // (which do not lie in this array's buffer). The arguments are checked.
    void splice(TInt32 first, TInt32 removed, const Element* values, TInt32 n, Growth growth) {
        const TInt32 size = count();
        const TInt32 tail = size - first - removed;
        const TInt32 newSize = checkedCount(TInt64(size) - removed + n);
        if (newSize > capacity()) {
            TInt64 wanted = newSize;
            if (growth == Growth::Amortised) wanted = std::min(wanted + wanted / 4 + 8, kMaxCount);
            reallocate(TInt32(wanted));
        }
        if (newSize > size) mElements.resize(newSize);
        Element* data = mElements.data();
        if (tail > 0 && removed != n) std::memmove(data + first + n, data + first + removed, bytes(tail));
        if (n > 0) std::memcpy(data + first, values, bytes(n));
        if (newSize < size) {
            if (TInt64(newSize) * 2 <= capacity())
                reallocate(newSize);
            else
                mElements.resize(newSize);
        }
    }

    HeapVecAllocator<Element> mAllocator;
    Vec<Element> mElements;  // buffer, capacity and count, in that order
};

// The array classes that array variables refer to, by element size in bytes.
using OByteVector = OVector<ObjectWrapper<signed char, 1>>;
using OIntVector = OVector<ObjectWrapper<int, 1>>;
using OInt2Vector = OVector<ObjectWrapper<int, 2>>;
using OInt3Vector = OVector<ObjectWrapper<int, 3>>;
using OInt4Vector = OVector<ObjectWrapper<int, 4>>;
