// VMHeap: pools, allocation, freeing, roots and the checks that keep every
// header honest.
#include "Heap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Bytes that every entry needs besides its capacity; an entry of capacity c spans c + kOverhead
// bytes, and that span is what its trailer records.
constexpr TUint32 kOverhead = HeapEntry::kOverhead;
// A reference points kHeaderBytes past its entry's header.
constexpr TUint32 kHeaderBytes = HeapEntry::kHeaderBytes;

// The free list of a capacity: the smallest k with 2^k >= capacity (0 for 0 and 1).
inline TUint32 sizeClass(TUint32 capacity) {
    // For example, 100 gives 32 - clz(99) = 32 - 25 = 7, since 2^7 = 128 is the first power at or
    // above 100. A class-k list thus holds capacities in (2^(k-1), 2^k].
    return capacity <= 1 ? 0 : 32 - __builtin_clz(capacity - 1);
}

// Native entries keep their data 8-byte aligned: with a header 8-aligned, the
// next one is too when capacity + 28 is a multiple of 8.
inline TUint32 nativeCapacity(TUint32 bytes) {
    // Setting bit 2 of a multiple of 4 makes it 4 mod 8, so adding 28 lands on a multiple of 8.
    // For example, 16 becomes 20 and 20 stays 20, so applying it twice changes nothing.
    return bytes | 4;
}

// Also resets the mark and the free-list position, so a freshly written header is unmarked and
// unfiled. The trailer after the capacity lets planMerge step back from the following header to
// this one.
void writeHeader(VmWord header, TInt32 usedSize, TUint32 capacity, TInt32 gcData, TInt32 gcCode) {
    HeapEntry* he = HeapEntry::atHeader(header);
    he->usedSize = usedSize;
    he->size = TInt32(capacity);
    he->gcData = gcData;
    he->mark = 0;
    he->gcCode = gcCode;
    he->freeHeapEntryIterator = 0;
    he->trailer(capacity) = TInt32(capacity + kOverhead);
}

// Appends the reference in decimal to the message, cut to the 80-byte buffer, and always throws
// the given code.
[[noreturn]] void refuseReference(TInt32 code, const char* what, TInt32 reference) {
    char detail[80];
    std::snprintf(detail, sizeof detail, "%s: %d", what, reference);
    ErrorHandling::throwError(code, detail);
}

// Malformed requests throw InvalidArgument, while a size past kLargestEntry throws Runtime with
// the same out-of-memory message that addPool gives.
void checkRequest(TInt32 size, TInt32 gcData, TInt32 heapType) {
    if (size < 0 || (gcData != 0 && gcData != kGcDataObject) || heapType < kFirstLiveHeapType ||
        heapType > kLastLiveHeapType)
        ErrorHandling::throwError(ErrorHandling::InvalidArgument, "invalid heap allocation");
    if (size > VMHeap::kLargestEntry) ErrorHandling::throwError(ErrorHandling::Runtime, "out of heap memory");
}

}  // namespace

VMHeap::VMHeap(InterfaceForCallingGc* collector, const Vec<Vec<int>>& classReferenceOffsets,
               const Vec<Vec<int>>& classArrayOffsets, const Vec<Vec<char>>& classArrayFlags, TInt32 defaultPoolSize)
    : mCollector(collector),
      mReferenceOffsets(classReferenceOffsets),
      mArrayOffsets(classArrayOffsets),
      mArrayFlags(classArrayFlags),
      mDefaultPoolSize(defaultPoolSize),
      mRoots(&mRootEntries) {
    // The pool size must be a non-negative multiple of 4 no larger than the largest entry.
    if (defaultPoolSize < 0 || defaultPoolSize > kLargestEntry || defaultPoolSize % 4)
        ErrorHandling::throwError(ErrorHandling::InvalidArgument, "invalid heap pool size");
    // Every free list of both sets keeps its nodes in the one mFreeEntries store, so a
    // ListPosition alone finds a node, and the node's owner id tells which list holds it.
    for (LinkedList<FreeBlock>& list : mDataSet.lists) list.attach(&mFreeEntries);
    for (LinkedList<FreeBlock>& list : mNativeSet.lists) list.attach(&mFreeEntries);
    mNativeSet.native = true;
    // The native pools come with the first native object.
    addPool(mDataSet, TUint32(defaultPoolSize));
}

// Objects are destroyed while every pool is still mapped, and the lists are emptied before the
// blocks are released.
VMHeap::~VMHeap() {
    destroyAllObjects();
    mRoots.clear();
    for (PoolSet* set : {&mDataSet, &mNativeSet})
        for (LinkedList<FreeBlock>& list : set->lists) list.clear();
    for (HeapPool* pool : mPools) {
        VmMemory::release(pool->block);
        delete pool;
    }
}

// ---- Pools and free lists

HeapPool* VMHeap::poolOf(VmWord word) const {
    // Repeated lookups in one pool skip the search.
    if (mRecentPool && mRecentPool->contains(word)) return mRecentPool;
    HeapPool* const* pools = mPools.data();
    TInt32 low = 0, high = mPools.size();
    // Binary search over mPools, kept sorted by first. With pools starting at 100 and 500, word
    // 300 ends with low 1, which picks the pool at 100.
    while (low < high) {  // the first pool starting above `word`
        TInt32 middle = (low + high) / 2;
        if (pools[middle]->first <= word)
            low = middle + 1;
        else
            high = middle;
    }
    // The word lies below every pool.
    if (low == 0) return nullptr;
    HeapPool* pool = pools[low - 1];
    // The word lies in the gap after the nearest pool's end.
    if (!pool->contains(word)) return nullptr;
    mRecentPool = pool;
    return pool;
}

ListPosition VMHeap::addPool(PoolSet& set, TUint32 usable) {
    if (set.native) usable = nativeCapacity(usable);
    // A native pool starts 4 bytes into its page so that its data addresses are 8-aligned.
    TUint32 lead = set.native ? 4 : 0;
    VmWord block =
        VmMemory::allocate(set.native ? VmMemory::Region::Native : VmMemory::Region::Data, usable + 80 + lead);
    if (!block) ErrorHandling::throwError(ErrorHandling::Runtime, "out of heap memory");
    HeapPool* pool = new HeapPool(block, block + lead, usable, set.native);
    TInt32 at = 0;
    while (at < mPools.size() && mPools[at]->first < pool->first) ++at;
    mPools.insert(at, pool);
    mPoolBytes += pool->bytes;

    // The start sentinel has capacity 0, and its trailer is what checkSentinels later verifies.
    writeHeader(pool->first, 0, 0, 0, GC_CODE_TERMINATOR);
    HeapEntry* end = HeapEntry::atHeader(pool->last);  // header only, no trailer
    *end = HeapEntry{0, 0, 0, 0, GC_CODE_TERMINATOR, 0};
    VmWord header = pool->firstEntry();
    writeHeader(header, 0, usable, 0, GC_CODE_FREE);
    // Bit 0 marks the start sentinel, so previousSet in belongsToPools always finds a start within
    // the pool.
    pool->starts.set(0);
    pool->starts.set(pool->bitOf(pool->last));
    pool->starts.set(pool->bitOf(header));
    // The whole usable space becomes one free entry, and its list position goes back to the
    // caller.
    return fileFree(set, *pool, header, usable);
}

ListPosition VMHeap::findFree(PoolSet& set, TUint32 capacity) {
    TUint32 k = sizeClass(capacity);
    // Every entry of a larger class fits: take the first of the first such list.
    TUint32 larger = k >= 31 ? 0 : set.nonEmpty & (~0u << (k + 1));
    if (larger) return set.lists[__builtin_ctz(larger)].first();
    // Otherwise the first that fits in the exact class.
    LinkedList<FreeBlock>& list = set.lists[k];
    // Class k mixes capacities below and above the request, so it is scanned first-fit; 0 means
    // nothing fits.
    for (ListPosition p = list.first(); p; p = list.next(p))
        if (list.value(p).capacity >= capacity) return p;
    return 0;
}

ListPosition VMHeap::fileFree(PoolSet& set, HeapPool& pool, VmWord header, TUint32 capacity) {
    TUint32 k = sizeClass(capacity);
    MCB_ASSERT(k < TUint32(kFreeListCount));
    // The header stores the node's position, and checkFree later demands that the two agree.
    ListPosition position = set.lists[k].append(FreeBlock{header, capacity, &pool});
    set.nonEmpty |= 1u << k;
    HeapEntry::atHeader(header)->freeHeapEntryIterator = position;
    pool.frees.set(pool.bitOf(header));
    return position;
}

ListPosition VMHeap::moveFree(PoolSet& set, ListPosition position, HeapPool& pool, VmWord header, TUint32 capacity) {
    ListEntry<FreeBlock>& node = mFreeEntries.at(position);
    // The node is reused in place only when the new capacity stays in the same class; otherwise it
    // moves to the right list.
    if (TUint32(node.owner - set.lists[0].id()) != sizeClass(capacity)) {
        unfileFree(set, position);
        return fileFree(set, pool, header, capacity);
    }
    node.value.header = header;
    node.value.capacity = capacity;
    HeapEntry::atHeader(header)->freeHeapEntryIterator = position;
    pool.frees.set(pool.bitOf(header));
    return position;
}

void VMHeap::unfileFree(PoolSet& set, ListPosition position) {
    TInt32 k = mFreeEntries.at(position).owner - set.lists[0].id();
    LinkedList<FreeBlock>& list = set.lists[k];
    list.remove(position);
    // Keeping nonEmpty exact lets findFree read a set bit as a non-empty list.
    if (list.isEmpty()) set.nonEmpty &= ~(1u << k);
}

// ---- Allocation

HeapEntry* VMHeap::createHeapEntry(TInt32 size, TInt32 gcData, TInt32 heapType) {
    checkRequest(size, gcData, heapType);
    // The size is rounded to whole words, so a size of 5 uses 8 bytes.
    TUint32 used = (TUint32(size) + 3) & ~3u;
    // Entries with gcData come from the native pools, plain data from the data pools.
    PoolSet& set = gcData ? mNativeSet : mDataSet;
    TUint32 need = set.native ? nativeCapacity(used) : used;
    ListPosition position = findFree(set, need);
    // A new pool is at least as large as the request, so its single free entry always fits.
    if (!position) position = addPool(set, std::max(need, TUint32(mDefaultPoolSize)));

    // The block is copied because moveFree below rewrites the node.
    FreeBlock block = mFreeEntries.at(position).value;
    HeapPool& pool = *block.pool;
    HeapEntry* he = HeapEntry::atHeader(block.header);
    // The header lies in VM memory, so it is believed only when it matches the free-list node.
    if (he->freeHeapEntryIterator != position || he->gcCode != GC_CODE_FREE || he->gcData != 0 ||
        TUint32(he->size) != block.capacity || TUint32(he->trailer(block.capacity)) != block.capacity + kOverhead)
        corrupt(block.header);
    pool.frees.clear(pool.bitOf(block.header));

    TUint32 capacity = block.capacity;
    // A block is split only when the rest can hold more than an entry's overhead; otherwise the
    // whole block is handed out and capacity stays above need. For example, a 200-byte block
    // serving need 100 leaves a free rest of 100 - kOverhead bytes. In the native set, capacity
    // and need are both 4 mod 8, so the rest stays 4 mod 8.
    if (capacity - need > kOverhead) {
        VmWord rest = block.header + kOverhead + need;
        TUint32 restCapacity = capacity - need - kOverhead;
        writeHeader(rest, 0, restCapacity, 0, GC_CODE_FREE);
        pool.starts.set(pool.bitOf(rest));
        // The rest takes over the block's free-list node.
        moveFree(set, position, pool, rest, restCapacity);
        capacity = need;
    } else {
        unfileFree(set, position);
    }
    // usedSize keeps the rounded request, while size records the possibly larger capacity.
    writeHeader(block.header, TInt32(used), capacity, gcData, heapType);
    // The whole capacity is zeroed, including any slack past usedSize.
    std::memset(he->data(), 0, capacity);
    ++mLiveEntries;
    return he;
}

TInt32 VMHeap::allocateWords(TInt32 words, TInt32 heapType) {
    if (words < 0) ErrorHandling::throwError(ErrorHandling::InvalidArgument, "invalid heap allocation");
    // Checked before multiplying, so words * 4 cannot overflow.
    if (words > kLargestEntry / 4) ErrorHandling::throwError(ErrorHandling::Runtime, "out of heap memory");
    return allocate(words * 4, 0, heapType);
}

void VMHeap::allocateEntries(const EntryRequest* requests, TInt32 count, TInt32* references) {
    // Allocation is all-or-nothing: on any failure the entries made so far go back, newest first,
    // and the original exception continues.
    TInt32 done = 0;
    try {
        for (; done < count; ++done)
            references[done] = allocate(requests[done].bytes, requests[done].gcData, requests[done].heapType);
    } catch (...) {
        // Nothing was constructed in them yet: give them back without destructors.
        while (done > 0) abandonObject(references[--done]);
        throw;
    }
}

VMHeap::EntryPair VMHeap::allocateTwo(TInt32 bytes, TInt32 gcData, TInt32 heapType, TInt32 secondBytes,
                                      TInt32 secondHeapType) {
    // The second entry is always plain data, with gcData 0.
    EntryRequest requests[2] = {{bytes, gcData, heapType}, {secondBytes, 0, secondHeapType}};
    TInt32 references[2];
    allocateEntries(requests, 2, references);
    return EntryPair{references[0], references[1]};
}

VMHeap::EntryTriple VMHeap::allocateThree(const EntryRequest& first, const EntryRequest& second,
                                          const EntryRequest& third) {
    EntryRequest requests[3] = {first, second, third};
    TInt32 references[3];
    allocateEntries(requests, 3, references);
    return EntryTriple{references[0], references[1], references[2]};
}

VMHeap::ObjectInCell VMHeap::allocateString(const OString& text) {
    return createObjectInCell<OString>(GC_CODE_STRING, text);
}

// ---- Freeing

void VMHeap::free(TInt32 reference) {
    // Freeing null does nothing.
    if (!reference) return;
    release(locateLive(reference, ErrorHandling::Runtime));
}

// Reports a refused free as false instead of throwing; only ErrorHandlingException is caught.
bool VMHeap::tryFree(TInt32 reference) noexcept {
    try {
        free(reference);
        return true;
    } catch (const ErrorHandlingException&) {
        return false;
    }
}

// Returns the free entry that the freed one merged into, which may start at its previous
// neighbour.
HeapEntry* VMHeap::freeEntry(HeapEntry* entry) {
    if (!entry) ErrorHandling::throwError(ErrorHandling::NullPointer);
    return release(locateLive(entry->reference(), ErrorHandling::Runtime));
}

void VMHeap::destroyObject(HeapEntry* entry) {
    // While its destructor runs the entry is refused to free and mark.
    entry->mark = 2;
    objectAt(entry)->~GCObject();
    // Clearing gcData tells release that the destructor has run.
    entry->gcData = 0;
    entry->mark = 0;
}

void VMHeap::abandonObject(TInt32 reference) {
    // Runs while an exception is on its way: the entry goes back without a
    // destructor, and nothing may replace that exception.
    HeapEntry::ofReference(reference)->gcData = 0;
    tryFree(reference);
}

VMHeap::MergePlan VMHeap::planMerge(const Located& e) const {
    const HeapPool& pool = *e.pool;
    MergePlan plan{0, 0, 0, 0};
    // Free neighbours are merged at once, so there is at most one on each side.
    VmWord next = e.header + kOverhead + TUint32(e.entry->size);
    // The end sentinel is never merged, and only the host-side frees map decides whether the
    // neighbour is free.
    if (next != pool.last && pool.frees.test(pool.bitOf(next))) {
        Located after{e.pool, HeapEntry::atHeader(next), next, pool.bitOf(next)};
        checkFree(after);
        plan.next = next;
        plan.nextCapacity = TUint32(after.entry->size);
    }
    // The entry in front is found through its trailer, which must lead exactly to it.
    if (e.header != pool.firstEntry()) {
        // The word before the header is the previous entry's trailer: its capacity plus kOverhead.
        TUint32 total = TUint32(*VmMemory::toPointer<TInt32>(e.header - 4));
        // The trailer is VM memory, so a value that is too small, unaligned or reaching before the
        // first entry counts as corruption.
        if (total < kOverhead || total % 4 || total > e.header - pool.firstEntry()) corrupt(e.header);
        VmWord previous = e.header - total;
        Located before{e.pool, HeapEntry::atHeader(previous), previous, pool.bitOf(previous)};
        // The stepped-back address must be a recorded start whose own size agrees with the
        // trailer.
        if (!pool.starts.test(before.bit) || TUint32(before.entry->size) + kOverhead != total) corrupt(e.header);
        if (pool.frees.test(before.bit)) {
            checkFree(before);
            plan.previous = previous;
            plan.previousCapacity = total - kOverhead;
        }
    }
    return plan;
}

HeapEntry* VMHeap::release(const Located& e) {
    HeapPool& pool = *e.pool;
    PoolSet& set = setOf(pool);
    // Every check comes before the first change: a refused free changes nothing.
    MergePlan plan = planMerge(e);
    if (e.entry->gcData == kGcDataObject) {
        destroyObject(e.entry);
        plan = planMerge(e);  // the destructor may have freed neighbours
    }
    // Root registrations end with the entry.
    if (pool.roots.test(e.bit)) dropRoots(e);
    // The marks bit is cleared so the freed place does not count as marked.
    pool.marks.clear(e.bit);
    --mLiveEntries;

    // The merged entry takes over a neighbour's place in the free lists.
    VmWord header = e.header;
    TUint32 capacity = TUint32(e.entry->size);
    ListPosition position = 0;
    // Merging backward keeps the previous free entry's header and node, and this entry's start bit
    // goes.
    if (plan.previous) {
        position = HeapEntry::atHeader(plan.previous)->freeHeapEntryIterator;
        pool.frees.clear(pool.bitOf(plan.previous));
        pool.starts.clear(e.bit);
        header = plan.previous;
        capacity += kOverhead + plan.previousCapacity;
    }
    // Merging forward clears the next entry's start and free bits. Its node is reused only if no
    // previous node was taken; otherwise it is removed.
    if (plan.next) {
        ListPosition nextPosition = HeapEntry::atHeader(plan.next)->freeHeapEntryIterator;
        pool.frees.clear(pool.bitOf(plan.next));
        pool.starts.clear(pool.bitOf(plan.next));
        capacity += kOverhead + plan.nextCapacity;
        if (position)
            unfileFree(set, nextPosition);
        else
            position = nextPosition;
    }
    // For example, a 40-byte free entry before, this 60-byte entry and a 100-byte free one after
    // become one free entry of capacity 200 + 2 * kOverhead at the previous header.
    writeHeader(header, 0, capacity, 0, GC_CODE_FREE);
    // moveFree refiles a reused node when the merged capacity changed class; with no free
    // neighbour a new node is filed.
    if (position)
        moveFree(set, position, pool, header, capacity);
    else
        fileFree(set, pool, header, capacity);
    return HeapEntry::atHeader(header);
}

// ---- Roots

void VMHeap::addRoot(TInt32 reference) {
    if (!reference) return;
    Located e = locateLive(reference, ErrorHandling::Runtime);
    // Registrations may repeat: each one is listed and counted, and the roots bit stays set until
    // the count reaches zero.
    mRoots.append(reference);
    ++mRootCounts[reference];
    e.pool->roots.set(e.bit);
}

void VMHeap::removeRoot(TInt32 reference) {
    if (!reference) return;
    // From the newest: registrations for the time of a call are removed first.
    ListPosition p = mRoots.last();
    while (p && mRoots.value(p) != reference) p = mRoots.previous(p);
    // An unregistered reference is reported on stderr and otherwise ignored.
    if (!p) {
        std::fprintf(stderr, "Error: Removing non-existing root: %d", reference);
        return;
    }
    mRoots.remove(p);
    auto count = mRootCounts.find(reference);
    if (--count->second > 0) return;
    mRootCounts.erase(count);
    // The entry is not revalidated here; its header is derived straight from the reference.
    VmWord header = VmWord(reference) - kHeaderBytes;
    HeapPool* pool = poolOf(header);
    pool->roots.clear(pool->bitOf(header));
}

void VMHeap::dropRoots(const Located& e) {
    TInt32 reference = e.entry->reference();
    // Every registration of the freed entry goes, however many were made; next is read before the
    // node is removed.
    for (ListPosition p = mRoots.first(); p;) {
        ListPosition next = mRoots.next(p);
        if (mRoots.value(p) == reference) mRoots.remove(p);
        p = next;
    }
    mRootCounts.erase(reference);
    e.pool->roots.clear(e.bit);
}

// ---- Lookups and checks

bool VMHeap::findEntryStart(VmWord header, Located& out) const {
    HeapPool* pool = poolOf(header);
    // Headers lie on a 4-byte grid from the pool's start, so anything else is not an entry.
    if (!pool || (header - pool->first) % 4) return false;
    TUint32 bit = pool->bitOf(header);
    if (!pool->starts.test(bit)) return false;
    out = Located{pool, HeapEntry::atHeader(header), header, bit};
    return true;
}

VMHeap::Located VMHeap::locateLive(TInt32 reference, TInt32 notLiveCode) const {
    Located e;
    // The header lies kHeaderBytes below the reference, and a reference that hits no recorded
    // start is refused as invalid.
    if (!findEntryStart(VmWord(reference) - kHeaderBytes, e))
        refuseReference(ErrorHandling::Runtime, "invalid heap reference", reference);
    // Sentinels and free entries exist but are not live, and the caller chooses the error code for
    // them.
    if (e.pool->isSentinel(e.header) || e.pool->frees.test(e.bit))
        refuseReference(notLiveCode, "heap entry is not live", reference);
    checkLive(e);
    return e;
}

HeapEntry* VMHeap::liveEntry(TInt32 reference) const {
    // Null throws NullPointer rather than an invalid-reference error.
    if (!reference) ErrorHandling::throwError(ErrorHandling::NullPointer);
    return locateLive(reference, ErrorHandling::Runtime).entry;
}

HeapEntry* VMHeap::belongsToPools(TInt32 address) const {
    VmWord word = VmWord(address);
    HeapPool* pool = poolOf(word);
    if (!pool) return nullptr;
    // The nearest recorded start at or below the word is the header of the entry containing it,
    // which may be free or a sentinel.
    TInt64 bit = pool->starts.previousSet(pool->bitOf(word));
    return HeapEntry::atHeader(pool->headerAt(TUint32(bit)));  // the start sentinel's bit is always set
}

void VMHeap::checkLive(const Located& e) const {
    const HeapPool& pool = *e.pool;
    HeapEntry* he = e.entry;
    TInt32 size = he->size;
    // The capacity must reach exactly to the next entry's start.
    if (size < 0 || size % 4 || TUint32(size) > pool.last - e.header - kOverhead) corrupt(e.header);
    TUint32 nextBit = pool.bitOf(e.header + kOverhead + TUint32(size));
    // Searching (e.bit, nextBit] must find nextBit itself: no start may lie inside the entry, and
    // the next entry must start right after it.
    if (pool.starts.nextSet(e.bit + 1, nextBit + 1) != nextBit) corrupt(e.header);
    if (he->trailer(TUint32(size)) != size + TInt32(kOverhead)) corrupt(e.header);
    // A live entry has no free-list node, and its used size fits its capacity.
    if (he->usedSize < 0 || he->usedSize > size || he->freeHeapEntryIterator != 0) corrupt(e.header);
    if (he->gcCode < kFirstLiveHeapType || he->gcCode > kLastLiveHeapType) corrupt(e.header);
    if (pool.native) {
        // Native headers are out of bytecode's reach; these hold unless the heap is misused.
        if (he->gcData != 0 && he->gcData != kGcDataObject) corrupt(e.header);
        // Only destroyObject sets mark 2, so any lookup of an entry whose destructor is running is
        // refused.
        if (he->mark == 2) ErrorHandling::throwError(ErrorHandling::Runtime, "heap entry is being destroyed");
    } else if (he->gcData != 0) {
        corrupt(e.header);
    }
}

void VMHeap::checkFree(const Located& e) const {
    // The free list is the authority: its entry must name this header and capacity.
    HeapEntry* he = e.entry;
    // An unknown position gives null, which also counts as corruption.
    const ListEntry<FreeBlock>* node = mFreeEntries.find(he->freeHeapEntryIterator);
    if (!node || node->value.header != e.header || node->value.pool != e.pool) corrupt(e.header);
    TUint32 capacity = node->value.capacity;
    if (TUint32(he->size) != capacity || he->gcCode != GC_CODE_FREE || he->gcData != 0 ||
        TUint32(he->trailer(capacity)) != capacity + kOverhead)
        corrupt(e.header);
}

// The end sentinel has a header but no trailer, so only its code is checked.
void VMHeap::checkSentinels(const HeapPool& pool) const {
    HeapEntry* first = HeapEntry::atHeader(pool.first);
    HeapEntry* last = HeapEntry::atHeader(pool.last);
    if (first->gcCode != GC_CODE_TERMINATOR || first->size != 0 || first->trailer(0) != TInt32(kOverhead))
        corrupt(pool.first);
    if (last->gcCode != GC_CODE_TERMINATOR) corrupt(pool.last);
}

VMHeap::Located VMHeap::walkEntry(HeapPool& pool, VmWord header) const {
    Located e{&pool, HeapEntry::atHeader(header), header, pool.bitOf(header)};
    // A walk must land only on recorded starts.
    if (!pool.starts.test(e.bit)) corrupt(header);
    if (pool.frees.test(e.bit)) {
        checkFree(e);
        // A free entry must be followed directly by a recorded start; a live one gets checkLive's
        // fuller checks.
        if (!pool.starts.test(pool.bitOf(header + kOverhead + TUint32(e.entry->size)))) corrupt(header);
    } else {
        checkLive(e);
    }
    return e;
}

// Always throws Runtime naming the header address.
void VMHeap::corrupt(VmWord header) const {
    char detail[64];
    std::snprintf(detail, sizeof detail, "corrupt heap entry at %u", unsigned(header));
    ErrorHandling::throwError(ErrorHandling::Runtime, detail);
}
