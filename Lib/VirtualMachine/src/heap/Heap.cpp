// VMHeap: pools, allocation, freeing, roots and the checks that keep every
// header honest.
#include "Heap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The trailer of the first sentinel must hold this value; checkSentinels treats any other value
// there as corruption.
constexpr TUint32 kOverhead = HeapEntry::kOverhead;
constexpr TUint32 kHeaderBytes = HeapEntry::kHeaderBytes;

// Builds "what: reference" into a fixed 80-byte buffer, which snprintf truncates rather than
// overruns, then throws with the given code; it never returns.
[[noreturn]] void refuseReference(TInt32 code, const char* what, TInt32 reference) {
    char detail[80];
    std::snprintf(detail, sizeof detail, "%s: %d", what, reference);
    ErrorHandling::throwError(code, detail);
}

}  // namespace

VMHeap::VMHeap(InterfaceForCallingGc* collector, const Vec<Vec<int>>& classReferenceOffsets,
               const Vec<Vec<int>>& classArrayOffsets, const Vec<Vec<char>>& classArrayFlags, TInt32 defaultPoolSize)
    : mCollector(collector),
      mReferenceOffsets(classReferenceOffsets),
      mArrayOffsets(classArrayOffsets),
      mArrayFlags(classArrayFlags),
      mDefaultPoolSize(defaultPoolSize) {
    // The pool size must be non-negative, no larger than kLargestEntry and a multiple of 4, so
    // 4098 is refused because 4098 % 4 is 2.
    if (defaultPoolSize < 0 || defaultPoolSize > kLargestEntry || defaultPoolSize % 4)
        ErrorHandling::throwError(ErrorHandling::InvalidArgument, "invalid heap pool size");
    // The native pools come with the first native object.
    addPool(false, TUint32(defaultPoolSize));
    // The single data pool made here becomes the recent pool.
    mRecentPool = mPools[0];
}

VMHeap::~VMHeap() {
    // Objects are destroyed while their pools still exist, and the free lists are cleared before
    // the pool blocks they point into are released.
    destroyAllObjects();
    mFreeLists.clear();
    for (HeapPool* pool : mPools) {
        VmMemory::release(pool->block);
        delete pool;
    }
}

// ---- Pools

ListPosition VMHeap::addPool(bool native, TUint32 usable) {
    // A native pool's usable size always has bit 2 set, so a request of 4096 becomes 4100.
    if (native) usable |= 4;  // see createHeapEntry
    // A native pool starts 4 bytes into its page so that its data addresses are
    // 8-aligned. Pools take whole pages, which the directory relies on.
    TUint32 lead = native ? 4 : 0;
    // Adds the sentinel bytes and the alignment lead, and never asks for fewer than
    // kLargestSmallBlock + 1 bytes, so every pool block is larger than a small block.
    TUint32 blockBytes = std::max(usable + HeapPool::kSentinelBytes + lead, VmMemory::kLargestSmallBlock + 1);
    VmWord block = VmMemory::allocate(native ? VmMemory::Region::Native : VmMemory::Region::Data, blockBytes);
    if (!block) ErrorHandling::throwError(ErrorHandling::Runtime, "out of heap memory");
    HeapPool* pool = nullptr;
    // If registering or inserting the pool throws, the pool record and its block are undone before
    // the exception is passed on, and mPoolBytes is left untouched.
    try {
        pool = new HeapPool(block, block + lead, usable, native);
        mDirectory.add(pool, block, block + blockBytes);
        TInt32 at = 0;
        while (at < mPools.size() && mPools[at]->first < pool->first) ++at;
        mPools.insert(at, pool);
    } catch (...) {
        if (pool) mDirectory.remove(pool, block, block + blockBytes);
        delete pool;
        VmMemory::release(block);
        throw;
    }
    mPoolBytes += pool->bytes;

    // Only the first sentinel gets a trailer; the last sentinel gets just its header, which is all
    // checkSentinels reads from it.
    HeapEntry::atHeader(pool->first)->format(0, 0, 0, GC_CODE_TERMINATOR, 0);
    HeapEntry::atHeader(pool->last)->formatHeader(0, 0, 0, GC_CODE_TERMINATOR, 0);
    VmWord header = pool->firstEntry();
    TUint32 bit = pool->bitOf(header);
    // Start bits mark both sentinels and the one free entry between them, and that entry also gets
    // its free bit.
    pool->group(0).starts |= HeapPool::maskOf(0);
    pool->group(pool->lastBit).starts |= HeapPool::maskOf(pool->lastBit);
    pool->group(bit).starts |= HeapPool::maskOf(bit);
    pool->group(bit).frees |= HeapPool::maskOf(bit);
    // The free entry is filed by size, and its list position is written into its header so it can
    // later be unlinked.
    ListPosition position = mFreeLists.file(pool, header, usable);
    writeFreeHeader(HeapEntry::atHeader(header), usable, position);
    return position;
}

// ---- Allocation

void VMHeap::refuseRequest(TInt32 size, TInt32 gcData, TInt32 heapType) {
    // A malformed request (negative size, gcData other than 0 or kGcDataObject, heap type outside
    // the live range) is an argument error; a well-formed one that reached here simply found no
    // room.
    if (size < 0 || (gcData != 0 && gcData != kGcDataObject) || heapType < kFirstLiveHeapType ||
        heapType > kLastLiveHeapType)
        ErrorHandling::throwError(ErrorHandling::InvalidArgument, "invalid heap allocation");
    ErrorHandling::throwError(ErrorHandling::Runtime, "out of heap memory");
}

TInt32 VMHeap::allocateWords(TInt32 words, TInt32 heapType) {
    if (words < 0) ErrorHandling::throwError(ErrorHandling::InvalidArgument, "invalid heap allocation");
    // The bound is checked before multiplying, so words * 4 stays within kLargestEntry; for
    // example 3 words become a 12-byte request with gcData 0.
    if (words > kLargestEntry / 4) ErrorHandling::throwError(ErrorHandling::Runtime, "out of heap memory");
    return allocate(words * 4, 0, heapType);
}

void VMHeap::allocateEntries(const EntryRequest* requests, TInt32 count, TInt32* references) {
    // done counts the entries already made, so if the third request throws, the first two are
    // abandoned in reverse order and the exception goes on.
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
    // The second entry is always requested with gcData 0.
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

void VMHeap::freeSlow(TInt32 reference) {
    // Uses Runtime as the not-live code, so freeing an entry that is already free throws a Runtime
    // error.
    release(locateLive(reference, ErrorHandling::Runtime));
}

bool VMHeap::tryFree(TInt32 reference) noexcept {
    // Only ErrorHandlingException is turned into false; since the method is noexcept, any other
    // exception ends the program.
    try {
        free(reference);
        return true;
    } catch (const ErrorHandlingException&) {
        return false;
    }
}

HeapEntry* VMHeap::freeEntry(HeapEntry* entry) {
    // The pointer is checked through its reference, exactly like a reference passed to free.
    if (!entry) ErrorHandling::throwError(ErrorHandling::NullPointer);
    return release(locateLive(entry->reference(), ErrorHandling::Runtime));
}

HeapEntry* VMHeap::releaseSlow(const Located& e) {
    HeapPool& pool = *e.pool;
    // The plan is taken first; after a destructor it is taken again, and only then are roots
    // dropped, the mark bit cleared and the live count lowered before merging.
    MergePlan plan = planMerge(e);
    if (e.entry->gcData == kGcDataObject) {
        destroyObject(e.entry);
        plan = planMerge(e);  // the destructor may have freed neighbours
    }
    if (pool.isRoot(e.bit)) dropRoots(e);
    pool.group(e.bit).marks &= ~HeapPool::maskOf(e.bit);
    --mLiveEntries;
    return merge(e, plan);
}

void VMHeap::destroyObject(HeapEntry* entry) {
    // While its destructor runs the entry is refused to free, mark and look up.
    ++mDestroyed;
    // Mark 2 is what refuseLive reports as "being destroyed"; clearing gcData afterwards keeps a
    // later release from running the destructor a second time.
    entry->mark = 2;
    objectAt(entry)->~GCObject();
    entry->gcData = 0;
    entry->mark = 0;
}

void VMHeap::abandonObject(TInt32 reference) {
    // Runs while an exception is on its way: the entry goes back without a
    // destructor, and nothing may replace that exception.
    ++mDestroyed;
    // With gcData cleared, free skips the destructor, and tryFree swallows any error from it.
    HeapEntry::ofReference(reference)->gcData = 0;
    tryFree(reference);
}

// ---- Roots

void VMHeap::addRoot(TInt32 reference) {
    // The first registration sets the root bit and each further one is counted in mExtraRoots:
    // adding one reference three times sets the bit, stores 2 and raises mRootCount by 3.
    if (!reference) return;
    Located e = locateLive(reference, ErrorHandling::Runtime);
    ++mRootCount;
    if (e.pool->isRoot(e.bit))
        ++mExtraRoots[reference];
    else
        e.pool->group(e.bit).roots |= HeapPool::maskOf(e.bit);
}

void VMHeap::removeRoot(TInt32 reference) {
    if (!reference) return;
    // Registrations live in the roots map (the first) and the count of extra
    // ones; a registered entry is live, since freeing it drops them.
    Located e;
    // findEntryStart is used rather than locateLive, so an unknown reference only prints a message
    // and does not throw.
    if (!findEntryStart(VmWord(reference) - kHeaderBytes, e) || !e.pool->isRoot(e.bit)) {
        std::fprintf(stderr, "Error: Removing non-existing root: %d", reference);
        return;
    }
    --mRootCount;
    // Extra registrations are used up first, so after three adds the first two removals lower the
    // count and only the third clears the bit.
    if (!mExtraRoots.empty()) {
        auto extra = mExtraRoots.find(reference);
        if (extra != mExtraRoots.end()) {
            if (--extra->second == 0) mExtraRoots.erase(extra);
            return;
        }
    }
    e.pool->group(e.bit).roots &= ~HeapPool::maskOf(e.bit);
}

void VMHeap::dropRoots(const Located& e) {
    TInt32 reference = e.entry->reference();
    // All registrations go at once: one for the bit plus any extras, so three adds lower
    // mRootCount by 3.
    --mRootCount;
    if (!mExtraRoots.empty()) {
        auto extra = mExtraRoots.find(reference);
        if (extra != mExtraRoots.end()) {
            mRootCount -= extra->second;
            mExtraRoots.erase(extra);
        }
    }
    e.pool->group(e.bit).roots &= ~HeapPool::maskOf(e.bit);
}

// ---- Lookups and checks

bool VMHeap::findEntryStart(VmWord header, Located& out) const {
    HeapPool* pool = mDirectory.find(header);
    // The header must lie in a pool, at a 4-byte step from pool->first, on a start bit; liveness
    // is not checked, so sentinels and free entries pass.
    if (!pool || !pool->contains(header) || (header - pool->first) % 4) return false;
    TUint32 bit = pool->bitOf(header);
    if (!pool->isStart(bit)) return false;
    out = Located::at(pool, bit);
    return true;
}

VMHeap::Located VMHeap::locateLiveSlow(TInt32 reference, TInt32 notLiveCode) const {
    Located e;
    if (!findEntryStart(VmWord(reference) - kHeaderBytes, e))
        refuseReference(ErrorHandling::Runtime, "invalid heap reference", reference);
    // An address that is not an entry start is always a Runtime error; the caller's code applies
    // only to sentinels and free entries.
    if (e.pool->isSentinel(e.header) || e.pool->isFree(e.bit))
        refuseReference(notLiveCode, "heap entry is not live", reference);
    checkLive(e);
    return e;
}

HeapEntry* VMHeap::belongsToPools(TInt32 address) const {
    VmWord word = VmWord(address);
    HeapPool* pool = mDirectory.find(word);
    if (!pool || !pool->contains(word)) return nullptr;
    // Any address inside a pool, not only a header, maps to the entry whose start comes at or
    // before it.
    return pool->entryAt(pool->previousStart(pool->bitOf(word)));
}

void VMHeap::refuseLive(const Located& e) const {
    HeapEntry* he = e.entry;
    // Only non-sentinel entries of native pools with mark 2 and gcData 0 or kGcDataObject give the
    // "being destroyed" error; every other failure is reported as corruption.
    if (!e.pool->isSentinel(e.header) && e.pool->native && he->mark == 2 &&
        (he->gcData == 0 || he->gcData == kGcDataObject))
        ErrorHandling::throwError(ErrorHandling::Runtime, "heap entry is being destroyed");
    corrupt(e.header);
}

void VMHeap::checkSentinels(const HeapPool& pool) const {
    HeapEntry* first = HeapEntry::atHeader(pool.first);
    HeapEntry* last = HeapEntry::atHeader(pool.last);
    if (first->gcCode != GC_CODE_TERMINATOR || first->size != 0 || first->trailer(0) != TInt32(kOverhead))
        corrupt(pool.first);
    if (last->gcCode != GC_CODE_TERMINATOR) corrupt(pool.last);
}

VMHeap::Located VMHeap::walkEntry(HeapPool& pool, VmWord header) const {
    Located e = Located::at(&pool, pool.bitOf(header));
    if (!pool.isStart(e.bit)) corrupt(header);
    if (pool.isFree(e.bit)) {
        checkFree(e.entry, header);
        // A free entry must also fit the space up to the next start bit, or the heap is reported
        // corrupt.
        if (!pool.capacityFits(e.bit, TUint32(e.entry->size))) corrupt(header);
    } else {
        checkLive(e);
    }
    return e;
}

void VMHeap::corrupt(VmWord header) const {
    char detail[64];
    // Reports the header address in a fixed 64-byte message and throws a Runtime error.
    std::snprintf(detail, sizeof detail, "corrupt heap entry at %u", unsigned(header));
    ErrorHandling::throwError(ErrorHandling::Runtime, detail);
}
