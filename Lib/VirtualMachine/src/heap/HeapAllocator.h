#pragma once
// What code outside the collector needs from the VM heap: allocation of word
// blocks and heap roots. VMHeap implements it; the image loader uses it for
// global data blocks.
#include "Types.h"

class HeapAllocator {
public:
    virtual ~HeapAllocator() = default;
    // Allocates `words` zero-filled words of heap type `heapType` and returns
    // the reference (the word address of the entry's data).
    virtual TInt32 allocateWords(TInt32 words, TInt32 heapType) = 0;
    // Registers the entry of `reference` as a root of the collector.
    virtual void addRoot(TInt32 reference) = 0;
};
