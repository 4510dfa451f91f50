// VMHeap::getMemUsage: the memory figures and their report text.
#include <string>

#include "Heap.h"

// Walks each pool entry by entry, from its first entry up to its last sentinel. Free entries add
// their size to freeSpace. Used entries split into actual (usedSize) and wasted (size minus
// usedSize), and object entries also add the bytes their object holds outside the heap. The result
// is headers + outsideHeap + actual + wasted, which is every pool byte except free space, plus
// outside memory.
TInt64 VMHeap::getMemUsage(OString* report) {
    TInt64 freeSpace = 0, actual = 0, wasted = 0, outsideHeap = 0, strings = 0, bitmaps = 0;
    TInt64 headers = 0, contents = 0;
    for (HeapPool* pool : mPools) {
        checkSentinels(*pool);
        TInt64 capacities = 0;  // the sentinels have none
        // The walk relies on entries lying back to back. Each header is followed by its data, and
        // the next header comes right after that data.
        for (VmWord header = pool->firstEntry(); header != pool->last;) {
            Located e = walkEntry(*pool, header);
            HeapEntry* entry = e.entry;
            capacities += entry->size;
            if (pool->isFree(e.bit)) {
                freeSpace += entry->size;
            } else {
                actual += entry->usedSize;
                wasted += entry->size - entry->usedSize;
                if (entry->gcData == kGcDataObject) {
                    TInt64 outside = objectAt(entry)->outsideHeapSize();
                    outsideHeap += outside;
                    if (entry->gcCode == GC_CODE_STRING) strings += outside;
                    if (entry->gcCode == GC_CODE_BITMAP) bitmaps += outside;
                }
            }
            // Steps to the next header past this entry's overhead and capacity. For example, an
            // entry of size 24 puts the next header at header + kOverhead + 24.
            header += HeapEntry::kOverhead + TUint32(entry->size);
        }
        // Whatever the pool's bytes hold beyond the entries' capacities is counted as headers.
        // This covers each entry's overhead and the sentinels.
        headers += pool->bytes - capacities;
        contents += capacities;
    }
    // Each pool byte must be counted exactly once, as free, used, wasted or header.
    MCB_ASSERT(mPoolBytes == freeSpace + actual + wasted + headers);
    TInt64 total = headers + outsideHeap + actual + wasted;

    if (report) {
        // Fonts and the other native objects are not told apart by heap type:
        // "fontContents" is what native objects other than strings and bitmaps
        // own outside the heap.
        std::string text =
            "\nactual " + std::to_string(actual) + " + wasted " + std::to_string(wasted) + " + outsideHeap " +
            std::to_string(outsideHeap) + " = total " + std::to_string(total) +
            "\nstringContents=" + std::to_string(strings) + " bitmapContents=" + std::to_string(bitmaps) +
            " fontContents=" + std::to_string(outsideHeap - strings - bitmaps) +
            "\nnOfEntries=" + std::to_string(mLiveEntries) + " nOfPools=" + std::to_string(mPools.size()) +
            " SzOfPools=" + std::to_string(mPoolBytes) + " AllContents=" + std::to_string(contents) +
            " freeSpace=" + std::to_string(freeSpace) + "\n";
        report->append(OString(text.c_str()));
    }
    return total;
}

// Gives a cheaper figure than getMemUsage, with no entry walk. It takes pool bytes minus the free
// lists' bytes, then adds the outside-heap sizes of live objects, counted only in pools marked
// native.
TInt64 VMHeap::memoryInUse() const {
    TInt64 outsideHeap = 0;
    for (HeapPool* pool : mPools) {
        if (!pool->native) continue;
        pool->forEachLive(HeapPool::kAll, [&](TUint32 bit) {
            Located e = Located::at(pool, bit);
            checkLive(e);
            if (e.entry->gcData == kGcDataObject) outsideHeap += objectAt(e.entry)->outsideHeapSize();
        });
    }
    return mPoolBytes - TInt64(mFreeLists.freeBytes()) + outsideHeap;
}
