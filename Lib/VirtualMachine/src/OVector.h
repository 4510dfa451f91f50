#pragma once
// OVector: the array object behind an array variable (a native object of heap
// type 8). It owns a buffer of elements, its capacity and its count; the
// buffer is a plain heap entry in the data region, since bytecode reads and
// writes elements through addresses that the array natives hand out.
//
// ObjectWrapper<T, N> is one element: N values of T (a byte, or N words).
#include "GCArray.h"
#include "HeapVecAllocator.h"

template <typename T, int N>
struct ObjectWrapper {
    T values[N];
};

template <typename Element>
class OVector : public GCArray {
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

private:
    HeapVecAllocator<Element> mAllocator;
    Vec<Element> mElements;  // buffer, capacity and count, in that order
};

// The array classes that array variables refer to, by element size in bytes.
using OByteVector = OVector<ObjectWrapper<signed char, 1>>;
using OIntVector = OVector<ObjectWrapper<int, 1>>;
using OInt2Vector = OVector<ObjectWrapper<int, 2>>;
using OInt3Vector = OVector<ObjectWrapper<int, 3>>;
using OInt4Vector = OVector<ObjectWrapper<int, 4>>;
