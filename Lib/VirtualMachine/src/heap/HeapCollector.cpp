// VMHeap: mark and sweep.
//
// Marking uses the heap's mark stack only: an entry's children are pushed and
// marked in turn, so the depth of the object graph never reaches the C++ stack.
// Marks live in the pools' host-side maps only: a header's mark word, which
// bytecode may overwrite, is not written for them, which spares the sweep a
// visit to every live entry. The sweep follows the maps to the unmarked ones.
#include <cstdio>

#include "GCArray.h"
#include "Heap.h"

namespace {

constexpr TUint32 kHeaderBytes = HeapEntry::kHeaderBytes;

}  // namespace

template <class F>
void VMHeap::marking(F pushRoots) {
    try {
        pushRoots();
        drainMarkStack();
    } catch (...) {
        mMarkStack.clear();
        clearMarks();
        throw;
    }
}

void VMHeap::markReference(TInt32 reference) {
    marking([&] { mMarkStack.append(reference); });
}

void VMHeap::markArrayVariable(TInt32 arrayReference, bool referenceElements) {
    marking([&] { pushArrayVariable(arrayReference, referenceElements); });
}

bool VMHeap::markConservatively(TInt32 word) {
    // The entry whose extent holds word - 24, found in the start map.
    VmWord address = VmWord(word) - kHeaderBytes;
    HeapPool* pool = mDirectory.find(address);
    if (!pool || !pool->contains(address)) return false;
    TUint32 bit = pool->previousStart(pool->bitOf(address));
    if (bit == 0 || bit == pool->lastBit || pool->isFree(bit)) return false;
    markReference(pool->entryAt(bit)->reference());
    return true;
}

bool VMHeap::isMarked(TInt32 reference) const {
    Located e = locateLive(reference, ErrorHandling::Runtime);
    return e.pool->isMarked(e.bit);
}

void VMHeap::clearMarks() {
    for (HeapPool* pool : mPools) pool->clearMarks();
}

void VMHeap::drainMarkStack() {
    // Marking reads every entry's header, which is rarely in the cache. A
    // reference taken from the stack waits in a short queue while its header
    // is fetched, and is marked once the references taken before it are: the
    // same entries get marked, in a slightly different order.
    constexpr TUint32 kWaiting = 8;
    TInt32 waiting[kWaiting];
    TUint32 first = 0;
    TUint32 count = 0;
    for (;;) {
        while (count < kWaiting && !mMarkStack.isEmpty()) {
            const TInt32 reference = mMarkStack.data()[mMarkStack.size() - 1];
            mMarkStack.removeLast();
            if (!reference) continue;
            // The header, the trailer of a small entry and the pool's map words.
            const VmWord header = VmWord(reference) - kHeaderBytes;
            const char* entry = VmMemory::toPointer<char>(header);
            __builtin_prefetch(entry);
            __builtin_prefetch(entry + kHeaderBytes + 16);
            const TUint32 bit = mRecentPool->innerBit(header);
            if (bit < mRecentPool->lastBit) __builtin_prefetch(&mRecentPool->group(bit));
            waiting[(first + count++) % kWaiting] = reference;
        }
        if (count == 0) return;
        const TInt32 reference = waiting[first];
        first = (first + 1) % kWaiting;
        --count;
        markEntry(reference);
    }
}

void VMHeap::refuseField(const Located& e, TInt64 index) {
    char detail[80];
    std::snprintf(detail, sizeof detail, "field %lld outside heap entry %d", static_cast<long long>(index),
                  e.entry->reference());
    ErrorHandling::throwError(ErrorHandling::Runtime, detail);
}

TInt32 VMHeap::fieldOf(const Located& e, TInt64 index) {
    if (TUint64(index) >= TUint64(e.entry->size / 4)) refuseField(e, index);
    return e.entry->words()[TInt32(index)];
}

void VMHeap::markEntry(TInt32 reference) {
    Located e;
    if (!findLiveStart(reference, e)) e = locateLiveSlow(reference, ErrorHandling::VM);
    PoolBits& g = e.pool->group(e.bit);
    if (HeapPool::test(g.marks, e.bit)) return;
    checkLive(e);
    g.marks |= HeapPool::maskOf(e.bit);
    // A native object says itself what it refers to; the type rules read the
    // words of plain entries only.
    if (e.entry->gcData == kGcDataObject) {
        objectAt(e.entry)->markChildren(mMarkStack);
        return;
    }
    switch (e.entry->gcCode) {
        case GC_CODE_CLASS_OBJECT:
            pushClassFields(e);
            break;
        case GC_CODE_ARRAY_HOLDER:
        case GC_CODE_OBJECT_ARRAY_HOLDER:
            pushArrayVariable(fieldOf(e, 0), e.entry->gcCode == GC_CODE_OBJECT_ARRAY_HOLDER);
            break;
        case GC_CODE_POINTER_CELL:
            mMarkStack.append(fieldOf(e, 0));
            break;
        case GC_CODE_BITMAP_HANDLE: {
            TInt32 kind = fieldOf(e, 0);
            if (kind != 1 && kind != 2) ErrorHandling::throwError(ErrorHandling::VM, "invalid bitmap handle kind");
            mMarkStack.append(fieldOf(e, 1));
            if (kind == 2) mMarkStack.append(fieldOf(e, 2));
            break;
        }
        default:
            break;
    }
}

void VMHeap::pushClassFields(const Located& e) {
    TInt32 classNumber = fieldOf(e, 0);
    if (TUint32(classNumber) >= TUint32(mReferenceOffsets.size()))
        ErrorHandling::throwError(ErrorHandling::InvalidArgument, "class number outside the class tables");
    const Vec<int>& offsets = mReferenceOffsets.data()[classNumber];
    const TInt32* words = e.entry->words();
    TUint32 wordCount = TUint32(e.entry->size) / 4;
    for (TInt32 i = 0; i < offsets.size(); ++i) {
        TUint32 offset = TUint32(offsets.data()[i]);
        if (offset >= wordCount) refuseField(e, offsets.data()[i]);
        // Null fields need no visit.
        if (TInt32 field = words[offset]) {
            mMarkStack.append(field);
        }
    }
    // The tables' own indexing throws InvalidArgument for a class they do not cover.
    const Vec<int>& arrays = mArrayOffsets[classNumber];
    if (arrays.isEmpty()) return;
    const Vec<char>& flags = mArrayFlags[classNumber];
    for (TInt32 i = 0; i < arrays.size(); ++i) {
        fieldOf(e, TInt64(arrays[i]) + 1);  // both words of the variable lie in the object
        pushArrayVariable(fieldOf(e, arrays[i]), flags[i] != 0);
    }
}

void VMHeap::pushArrayVariable(TInt32 arrayReference, bool referenceElements) {
    if (!arrayReference) return;
    Located a = locateLive(arrayReference, ErrorHandling::VM);
    GCArray* array = a.entry->gcData == kGcDataObject ? dynamic_cast<GCArray*>(objectAt(a.entry)) : nullptr;
    if (!array) ErrorHandling::throwError(ErrorHandling::VM, "array variable does not refer to an array");
    mMarkStack.append(arrayReference);
    TInt32 count = array->elementCount();
    if (count < 0) ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds, "negative array element count");
    TInt32 block = count ? array->elementBlock() : 0;
    if (!block) return;
    mMarkStack.append(block);
    if (!referenceElements) return;
    Located b = locateLive(block, ErrorHandling::VM);
    if (b.entry->gcData != 0 || count > b.entry->size / 4)
        ErrorHandling::throwError(ErrorHandling::Runtime, "array elements do not fit their block");
    const TInt32* elements = b.entry->words();
    for (TInt32 i = 0; i < count; ++i)
        if (elements[i]) mMarkStack.append(elements[i]);
}

// ---- Collection and sweep

void VMHeap::collect() {
    // A collection asked for by a destructor during the sweep is the running one.
    if (mCollecting) return;
    mCollecting = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{mCollecting};
    marking([&] {
        for (HeapPool* pool : mPools)
            pool->forEachLive(HeapPool::kRootsOnly,
                              [&](TUint32 bit) { mMarkStack.append(pool->entryAt(bit)->reference()); });
    });
    sweep();
}

void VMHeap::collectFull() {
    if (mCollector)
        mCollector->collectGarbage();
    else
        collect();
}

void VMHeap::sweep() {
    try {
        sweepPools();
    } catch (...) {
        clearMarks();
        throw;
    }
}

void VMHeap::sweepPools() {
    // Destructors first, while every entry they may refer to still exists: a
    // destructor may free entries it owns (an array its element block).
    Vec<TInt32> unreachable;
    for (HeapPool* pool : mPools) {
        if (!pool->native) continue;
        checkSentinels(*pool);
        pool->forEachLive(HeapPool::kUnmarkedOnly, [&](TUint32 bit) {
            Located e = Located::at(pool, bit);
            checkLive(e);
            if (e.entry->gcData == kGcDataObject) unreachable.append(e.entry->reference());
        });
    }
    for (TInt32 reference : unreachable) destroyIfUnreachable(reference);
    // Then free. Pools added by destructors hold only new entries.
    Vec<HeapPool*> pools(mPools);
    for (HeapPool* pool : pools) sweepPool(*pool);
}

void VMHeap::destroyIfUnreachable(TInt32 reference) {
    // An earlier destructor may have freed it or a newer entry taken its place.
    Located e;
    if (!findEntryStart(VmWord(reference) - kHeaderBytes, e) || e.pool->isFree(e.bit)) return;
    checkLive(e);
    if (e.entry->gcData == kGcDataObject && !e.pool->isMarked(e.bit) && !e.pool->isRoot(e.bit)) destroyObject(e.entry);
}

void VMHeap::sweepPool(HeapPool& pool) {
    ++mReleased;
    // The maps lead to the entries to free; marked entries are not visited.
    checkSentinels(pool);
    auto prefetch = [&](TUint32 bit) { __builtin_prefetch(pool.entryAt(bit), 1); };
    if (pool.native) {
        pool.forEachLive(
            HeapPool::kUnmarkedOnly,
            [&](TUint32 bit) {
                Located e = Located::at(&pool, bit);
                checkLive(e);
                release(e);
            },
            prefetch);
        pool.clearMarks();
        return;
    }
    // A pool of plain entries frees every unmarked one. Entries freed in a row
    // become one free entry: the first is freed as usual (merged with its free
    // neighbours), each one right behind it is checked and added to it, and
    // the grown entry's capacity and free-list node are written once, when
    // the run ends (or an error leaves the sweep).
    HeapEntry* run = nullptr;
    TUint32 capacity = 0;  // the run's, so far
    TUint32 runEnd = 0;    // the position right behind the run
    auto closeRun = [&] {
        if (!run) return;
        if (capacity != TUint32(run->size)) {
            mFreeLists.grow(run->freeHeapEntryIterator, run->headerWord(), capacity);
            run->resize(capacity);
        }
        run = nullptr;
    };
    try {
        pool.forEachLive(
            HeapPool::kUnmarkedOnly,
            [&](TUint32 bit) {
                Located e = Located::at(&pool, bit);
                checkLive(e);
                const TUint32 size = TUint32(e.entry->size);
                const TUint32 next = bit + HeapEntry::span(size);
                // A free entry behind it is merged by the usual free.
                if (run && bit == runEnd && !HeapPool::test(pool.group(next).frees, next)) {
                    pool.group(bit).starts &= ~HeapPool::maskOf(bit);
                    --mLiveEntries;
                    capacity += HeapEntry::kOverhead + size;
                    runEnd = next;
                    return;
                }
                closeRun();
                run = release(e);
                capacity = TUint32(run->size);
                runEnd = pool.bitOf(run->headerWord()) + HeapEntry::span(capacity);
            },
            prefetch);
    } catch (...) {
        closeRun();
        throw;
    }
    closeRun();
    pool.clearMarks();
}

void VMHeap::destroyAllObjects() {
    // Destructors may free or even create entries: repeat until none is left.
    try {
        for (;;) {
            Vec<TInt32> objects;
            for (HeapPool* pool : mPools) {
                if (!pool->native) continue;
                pool->forEachLive(HeapPool::kAll, [&](TUint32 bit) {
                    Located e = Located::at(pool, bit);
                    checkLive(e);
                    if (e.entry->gcData == kGcDataObject) objects.append(e.entry->reference());
                });
            }
            if (objects.isEmpty()) return;
            for (TInt32 reference : objects) {
                Located e;
                if (!findEntryStart(VmWord(reference) - kHeaderBytes, e) || e.pool->isFree(e.bit)) continue;
                checkLive(e);
                if (e.entry->gcData == kGcDataObject) release(e);
            }
        }
    } catch (const ErrorHandlingException&) {
        // A heap that fails its checks is left as it is; its memory goes back regardless.
    }
}
