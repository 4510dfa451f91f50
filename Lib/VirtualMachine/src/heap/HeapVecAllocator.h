#pragma once
// A Vec whose buffer is a plain heap entry in the data region, for containers
// whose elements bytecode may address (array objects, the touch list). The
// owner keeps the buffer alive by reporting it when marked (GCArray does) and
// frees it through its Vec (quietly: that happens in destructors).
#include <type_traits>

#include "Heap.h"
#include "Vec.h"

template <typename T>
class HeapVecAllocator final : public VecAllocator<T> {
    static_assert(std::is_trivially_copyable<T>::value, "heap buffers hold plain values");

public:
    explicit HeapVecAllocator(VMHeap& heap, TInt32 heapType = GC_CODE_WORDS) : mHeap(heap), mHeapType(heapType) {}

    T* allocate(TInt32 count) override {
        if (count < 0 || TInt64(count) * TInt64(sizeof(T)) > VMHeap::kLargestEntry)
            ErrorHandling::throwError(ErrorHandling::Runtime, "out of heap memory");
        TInt32 reference = mHeap.allocate(count * TInt32(sizeof(T)), 0, mHeapType);
        return reinterpret_cast<T*>(HeapEntry::ofReference(reference)->data());
    }
    void free(T* buffer) override { mHeap.tryFree(referenceOf(buffer)); }

    // The heap reference of a buffer handed out here (0 for none).
    static TInt32 referenceOf(const T* buffer) { return buffer ? TInt32(VmMemory::toWord(buffer)) : 0; }

private:
    VMHeap& mHeap;
    TInt32 mHeapType;
};
