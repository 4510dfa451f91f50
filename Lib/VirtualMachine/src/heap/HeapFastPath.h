#pragma once
// VMHeap's allocation and free of the common case, inline: the checks are
// compares against the pool maps and the free-list nodes, folded so that an
// entry that agrees with them passes with few branches. Anything unusual
// (a refusal, a native object, a root, a new pool) goes out of line.
//
// Included at the end of Heap.h only.
#include <algorithm>
#include <cstddef>
#include <cstring>

// Headers are read a word pair at a time: used size and capacity, GC data and
// mark, type and free-list position, the first of each in the low half.
static_assert(offsetof(HeapEntry, size) == 4 && offsetof(HeapEntry, mark) == 12 &&
                  offsetof(HeapEntry, freeHeapEntryIterator) == 20,
              "the header's word pairs");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first word of a pair is its low half");

inline void VMHeap::zeroFill(char* data, TUint32 bytes) {
    // Capacities are multiples of 4; small ones take a few overlapping stores.
    struct Block16 {
        TUint64 a, b;
    };
    static constexpr Block16 zero16{0, 0};
    static constexpr TUint64 zero8 = 0;
    static constexpr TUint32 zero4 = 0;
    if (bytes > 64) {
        std::memset(data, 0, bytes);
    } else if (bytes >= 32) {
        std::memcpy(data, &zero16, 16);
        std::memcpy(data + 16, &zero16, 16);
        std::memcpy(data + bytes - 32, &zero16, 16);
        std::memcpy(data + bytes - 16, &zero16, 16);
    } else if (bytes >= 16) {
        std::memcpy(data, &zero16, 16);
        std::memcpy(data + bytes - 16, &zero16, 16);
    } else if (bytes >= 8) {
        std::memcpy(data, &zero8, 8);
        std::memcpy(data + bytes - 8, &zero8, 8);
    } else if (bytes >= 4) {
        std::memcpy(data, &zero4, 4);
    }
}

inline void VMHeap::zeroFill64(char* data) {
    struct Block16 {
        TUint64 a, b;
    };
    static constexpr Block16 zero16{0, 0};
    for (int i = 0; i < 64; i += 16) std::memcpy(data + i, &zero16, 16);
}

inline void VMHeap::writeFreeHeader(HeapEntry* entry, TUint32 capacity, ListPosition position) {
    entry->format(0, capacity, 0, GC_CODE_FREE, position);
}

inline bool VMHeap::freeHeaderAgrees(HeapEntry* entry, ListPosition position, TUint32 capacity) {
    // Word pairs: used size 0 and the capacity; GC data and mark 0; type 0 and
    // the node's position. Then the trailer.
    TUint64 sizes, data, type;
    std::memcpy(&sizes, &entry->usedSize, 8);
    std::memcpy(&data, &entry->gcData, 8);
    std::memcpy(&type, &entry->gcCode, 8);
    return ((sizes ^ TUint64(capacity) << 32) | data | (type ^ TUint64(position) << 32) |
            (TUint32(entry->trailer(capacity)) ^ (capacity + HeapEntry::kOverhead))) == 0;
}

inline HeapEntry* VMHeap::createHeapEntry(TInt32 size, TInt32 gcData, TInt32 heapType) {
    if (TUint32(size) > TUint32(kLargestEntry) || TUint32(gcData) + 1 > 1 ||
        (TUint32(heapType - kFirstLiveHeapType) > TUint32(kLastLiveHeapType - kFirstLiveHeapType)))
        refuseRequest(size, gcData, heapType);
    TUint32 used = (TUint32(size) + 3) & ~3u;
    bool native = gcData != 0;
    // Native entries keep their data 8-byte aligned: with a header 8-aligned,
    // the next one is too when capacity + 28 is a multiple of 8.
    TUint32 need = native ? used | 4 : used;
    ListPosition position = mFreeLists.findFit(native, need);
    if (!position) position = addPool(native, std::max(need, TUint32(mDefaultPoolSize)));
    return take(position, used, need, gcData, heapType);
}

inline HeapEntry* VMHeap::take(ListPosition position, TUint32 used, TUint32 need, TInt32 gcData, TInt32 heapType) {
    const FreeNode& node = mFreeLists.node(position);
    VmWord header = node.header;
    TUint32 capacity = node.capacity;
    HeapPool& pool = *node.pool;
    HeapEntry* he = HeapEntry::atHeader(header);
    if (!freeHeaderAgrees(he, position, capacity)) corrupt(header);

    // A free entry of 64 bytes or more takes a fixed 64-byte fill (the headers
    // that may follow the new entry are written afterwards).
    if (capacity >= 64 && need <= 64)
        zeroFill64(he->data());
    else
        zeroFill(he->data(), need);
    TUint32 bit = pool.bitOf(header);
    pool.group(bit).frees &= ~HeapPool::maskOf(bit);
    if (capacity - need > HeapEntry::kOverhead) {
        VmWord rest = header + HeapEntry::kOverhead + need;
        TUint32 restCapacity = capacity - need - HeapEntry::kOverhead;
        TUint32 restBit = bit + HeapEntry::span(need);
        PoolBits& g = pool.group(restBit);
        g.starts |= HeapPool::maskOf(restBit);
        g.frees |= HeapPool::maskOf(restBit);
        mFreeLists.shrink(position, rest, restCapacity);
        writeFreeHeader(he->following(need), restCapacity, position);
        capacity = need;
    } else {
        // The whole entry is taken: its last bytes were not zeroed yet.
        zeroFill(he->data() + need, capacity - need);
        mFreeLists.unfile(position);
    }
    he->format(TInt32(used), capacity, gcData, heapType, 0);
    ++mLiveEntries;
    return he;
}

inline bool VMHeap::findLiveStart(TInt32 reference, Located& out) const {
    VmWord header = VmWord(reference) - HeapEntry::kHeaderBytes;
    // In the pool of the last lookup, or else in the one the directory names.
    HeapPool* pool = mRecentPool;
    TUint32 bit = pool->innerBit(header);
    if (bit >= pool->lastBit) {
        pool = mDirectory.find(header);
        if (!pool) return false;
        bit = pool->innerBit(header);
        if (bit >= pool->lastBit) return false;
        mRecentPool = pool;
    }
    const PoolBits& g = pool->group(bit);
    if (!HeapPool::test(g.starts & ~g.frees, bit)) return false;
    out = Located{pool, HeapEntry::atHeader(header), header, bit};
    return true;
}

inline bool VMHeap::headerAgrees(const Located& e) const {
    HeapEntry* he = e.entry;
    const HeapPool& pool = *e.pool;
    TUint32 size = TUint32(he->size);
    // Type and free-list position as one pair: a type of 1 to 17 and position 0.
    TUint64 typeAndPosition;
    std::memcpy(&typeAndPosition, &he->gcCode, 8);
    // GC data is 0, or -1 in a native pool, where a mark of 2 is an object being
    // destroyed (native headers are out of bytecode's reach).
    TUint32 native = pool.native;
    bool bad = (size % 4) || (TUint32(he->usedSize) > size) ||
               (typeAndPosition - kFirstLiveHeapType > TUint64(kLastLiveHeapType - kFirstLiveHeapType)) ||
               (TUint32(he->gcData) + native > native) || ((he->mark == 2) && native);
    // A capacity that reaches exactly to the next entry keeps the trailer within the pool.
    return !bad && pool.capacityFits(e.bit, size) && he->trailer(size) == TInt32(size + HeapEntry::kOverhead);
}

inline void VMHeap::checkLive(const Located& e) const {
    if (e.bit - 1 >= e.pool->lastBit - 1 || !headerAgrees(e)) refuseLive(e);  // sentinels have no data
}

inline VMHeap::Located VMHeap::locateLive(TInt32 reference, TInt32 notLiveCode) const {
    Located e;
    if (findLiveStart(reference, e) && headerAgrees(e)) return e;
    return locateLiveSlow(reference, notLiveCode);
}

inline ListPosition VMHeap::checkFree(HeapEntry* entry, VmWord header) const {
    // The free list is the authority: its node must name this header and capacity.
    ListPosition position = entry->freeHeapEntryIterator;
    const FreeNode* node = mFreeLists.find(position, header);
    if (!node || !freeHeaderAgrees(entry, position, node->capacity)) corrupt(header);
    return position;
}

inline VMHeap::MergePlan VMHeap::planMerge(const Located& e) const {
    const PoolBits* bits = e.pool->groups.data();
    HeapEntry* he = e.entry;
    MergePlan plan{0, 0};
    // Free neighbours are merged at once, so there is at most one on each side.
    TUint32 size = TUint32(he->size);
    TUint32 nextBit = e.bit + HeapEntry::span(size);
    if (HeapPool::test(bits[nextBit / 64].frees, nextBit))
        plan.next =
            checkFree(he->following(size), e.header + HeapEntry::kOverhead + size);
    // The entry in front is found through its trailer, which must lead exactly
    // to it: at least one entry's overhead back, and not before the pool.
    TUint32 total = TUint32(reinterpret_cast<const TInt32*>(he)[-1]);
    TUint32 previousBit = e.bit - total / 4;
    if (total % 4 || previousBit > e.bit - HeapEntry::span(0)) corrupt(e.header);
    const PoolBits& g = bits[previousBit / 64];
    HeapEntry* previous = reinterpret_cast<HeapEntry*>(reinterpret_cast<char*>(he) - total);
    if (!HeapPool::test(g.starts, previousBit) || TUint32(previous->size) + HeapEntry::kOverhead != total)
        corrupt(e.header);
    if (HeapPool::test(g.frees, previousBit)) plan.previous = checkFree(previous, e.header - total);
    return plan;
}

inline bool VMHeap::isPlain(const Located& e) {
    return (e.entry->gcData == 0) & !e.pool->isRoot(e.bit);
}

inline HeapEntry* VMHeap::releasePlain(const Located& e) {
    // Every check comes before the first change: a refused free changes nothing.
    MergePlan plan = planMerge(e);
    e.pool->group(e.bit).marks &= ~HeapPool::maskOf(e.bit);
    --mLiveEntries;
    return merge(e, plan);
}

inline HeapEntry* VMHeap::release(const Located& e) {
    return isPlain(e) ? releasePlain(e) : releaseSlow(e);
}

inline HeapEntry* VMHeap::merge(const Located& e, const MergePlan& plan) {
    ++mReleased;
    PoolBits* bits = e.pool->groups.data();
    // The merged entry takes over a neighbour's node in the free lists.
    HeapEntry* he = e.entry;
    VmWord header = e.header;
    TUint32 bit = e.bit;
    TUint32 capacity = TUint32(he->size);
    ListPosition position = 0;
    if (plan.previous) {
        const FreeNode& previous = mFreeLists.node(plan.previous);
        bits[bit / 64].starts &= ~HeapPool::maskOf(bit);
        TUint32 distance = header - previous.header;
        he = reinterpret_cast<HeapEntry*>(reinterpret_cast<char*>(he) - distance);
        header = previous.header;
        bit -= distance / 4;
        capacity += HeapEntry::kOverhead + previous.capacity;
        position = plan.previous;
    }
    if (plan.next) {
        const FreeNode& next = mFreeLists.node(plan.next);
        TUint32 nextBit = e.bit + (next.header - e.header) / 4;
        PoolBits& g = bits[nextBit / 64];
        g.starts &= ~HeapPool::maskOf(nextBit);
        g.frees &= ~HeapPool::maskOf(nextBit);
        capacity += HeapEntry::kOverhead + next.capacity;
        if (position)
            mFreeLists.unfile(plan.next);
        else
            position = plan.next;
    }
    if (position) {
        mFreeLists.grow(position, header, capacity);
    } else {
        position = mFreeLists.file(e.pool, header, capacity);
    }
    if (plan.previous) {
        // The entry in front keeps its header, checked as free: only its capacity grows.
        he->resize(capacity);
    } else {
        bits[bit / 64].frees |= HeapPool::maskOf(bit);
        writeFreeHeader(he, capacity, position);
    }
    return he;
}

inline void VMHeap::free(TInt32 reference) {
    if (!reference) return;
    // The common case keeps to registers; the rest starts over out of line.
    Located e;
    if (findLiveStart(reference, e) && headerAgrees(e) && isPlain(e))
        releasePlain(e);
    else
        freeSlow(reference);
}
