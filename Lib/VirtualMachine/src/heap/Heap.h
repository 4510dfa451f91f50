#pragma once
// VMHeap: the VM's garbage-collected heap.
//
// Entries are carved from pools with 32 size-class free lists (list k holds
// free entries of capacity c with 2^(k-1) < c <= 2^k), split on allocation and
// merged with both free neighbours on free. Allocation never collects; the heap
// grows by adding pools. Collection is mark and sweep from the roots (plus,
// for a full collection, whatever the machine marks first through the marking
// operations below), with an explicit mark stack.
//
// Plain entries (GC data 0) live in pools of the VM memory's data region, where
// bytecode may write; entries holding GCObjects (GC data -1) in pools of the
// native region. Headers are checked against host-side maps before they are
// followed (see HeapPool.h); a header or reference that does not make sense is
// refused with Runtime. The common allocation and free are inline
// (HeapFastPath.h).
#include <new>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "ErrorHandling.h"
#include "GCObject.h"
#include "HeapAllocator.h"
#include "HeapEntry.h"
#include "HeapFreeLists.h"
#include "HeapPool.h"
#include "InterfaceForCallingGc.h"
#include "OString.h"
#include "Vec.h"

class VMHeap : public HeapAllocator {
public:
    static constexpr TInt32 kDefaultPoolSize = 64000;
    static constexpr TInt32 kFreeListCount = 32;
    // Largest data area one entry may have.
    static constexpr TInt32 kLargestEntry = 1 << 30;
    // Alignment of a native object's data address.
    static constexpr TUint32 kObjectAlignment = 8;

    // The class tables are the machine's own (reference offsets, array variable
    // offsets and their flags, indexed by class number); they keep growing as
    // images load, so the heap holds on to them. `collector` may be null.
    VMHeap(InterfaceForCallingGc* collector, const Vec<Vec<int>>& classReferenceOffsets,
           const Vec<Vec<int>>& classArrayOffsets, const Vec<Vec<char>>& classArrayFlags,
           TInt32 defaultPoolSize = kDefaultPoolSize);
    ~VMHeap() override;
    VMHeap(const VMHeap&) = delete;
    VMHeap& operator=(const VMHeap&) = delete;

    // ---- Allocation. Entries are zero-filled. A negative size, GC data other
    // than 0 and -1, or a heap type outside 1..17 throws InvalidArgument; memory that
    // cannot be had throws Runtime. An entry with GC data -1 must get a GCObject
    // constructed at its data address (GCObject as first base) before the heap
    // is used again: prefer createObject.
    HeapEntry* createHeapEntry(TInt32 size, TInt32 gcData, TInt32 heapType);
    TInt32 allocate(TInt32 bytes, TInt32 gcData, TInt32 heapType) {
        return createHeapEntry(bytes, gcData, heapType)->reference();
    }
    TInt32 allocateWords(TInt32 words, TInt32 heapType) override;

    struct EntryRequest {
        TInt32 bytes;
        TInt32 gcData;
        TInt32 heapType;
    };
    // Allocates `count` entries in one step: all of them or, when one fails,
    // none. Their references go to `references`.
    void allocateEntries(const EntryRequest* requests, TInt32 count, TInt32* references);
    struct EntryPair {
        TInt32 first;
        TInt32 second;
    };
    // An entry and a plain second one (typically a 4-byte pointer cell).
    EntryPair allocateTwo(TInt32 bytes, TInt32 gcData, TInt32 heapType, TInt32 secondBytes, TInt32 secondHeapType);
    struct EntryTriple {
        TInt32 first;
        TInt32 second;
        TInt32 third;
    };
    EntryTriple allocateThree(const EntryRequest& first, const EntryRequest& second, const EntryRequest& third);

    // Constructs a T in a new native entry; returns its reference.
    template <class T, class... Args>
    TInt32 createObject(TInt32 heapType, Args&&... args);

    struct ObjectInCell {
        TInt32 cell;    // pointer cell (type 14) whose word 0 is `object`
        TInt32 object;  // the new native object
    };
    // Constructs a T in a new native entry, together with a pointer cell
    // referring to it: the form in which objects are handed to bytecode.
    template <class T, class... Args>
    ObjectInCell createObjectInCell(TInt32 heapType, Args&&... args);
    // A string object (type 3) holding `text` (sharing its block) and its cell.
    ObjectInCell allocateString(const OString& text = OString());

    // ---- Freeing. free(0) does nothing; a reference that is not that of a
    // live entry throws Runtime. A native object's destructor runs first. Roots
    // registered for the entry are dropped with it.
    void free(TInt32 reference);
    // Frees a live entry; returns the free entry it was merged into.
    HeapEntry* freeEntry(HeapEntry* entry);
    // free() for destructors, which must not throw: returns false, leaving
    // everything as it is, where free() would throw. A refused entry is
    // reported by the next walk of its pool.
    bool tryFree(TInt32 reference) noexcept;

    // ---- Roots. A reference may be added more than once; each addition needs
    // its own removal. 0 is ignored; a reference that is not that of a live
    // entry throws Runtime.
    void addRoot(TInt32 reference) override;
    // Removes one registration; with none, writes
    // "Error: Removing non-existing root: %d" to standard error.
    void removeRoot(TInt32 reference);
    TInt32 rootCount() const { return mRootCount; }

    // ---- Collection.
    // Marks from the roots, then frees every entry left unmarked. Marks set
    // since the last collection (by the machine's stack scan) count as well.
    void collect();
    // The full collection: through the machine when there is one.
    void collectFull();
    // Marks the entry of a reference and everything reachable from it. Marking
    // a free entry or a sentinel, or a bitmap handle of unknown kind, throws
    // VM; a class number outside the class tables InvalidArgument; a negative
    // element count IndexOutOfBounds; a wild reference or bad header Runtime. After a
    // failure no entry is left marked.
    void markReference(TInt32 reference);
    // Marks an array variable: its array object, element block and, when
    // `referenceElements`, every non-zero element.
    void markArrayVariable(TInt32 arrayReference, bool referenceElements);
    // Conservative marking of a word that may be a reference: marks the live
    // entry whose extent contains word - 24, if any. Returns whether it did.
    bool markConservatively(TInt32 word);
    bool isMarked(TInt32 reference) const;
    // Drops every mark (for a collection that is abandoned).
    void clearMarks();
    // The entry (live, free or sentinel) whose extent contains `address`, or null.
    HeapEntry* belongsToPools(TInt32 address) const;

    // ---- Access for natives.
    // The live entry of a reference: NullPointer for 0, Runtime when it is not one.
    HeapEntry* liveEntry(TInt32 reference) const;
    // The live entry of `reference`, remembered while it is a pointer cell
    // and until an entry is freed or an object destroyed. Only for readers
    // of the cell's word that check its header fields themselves: a header
    // that bytecode overwrote since is not noticed here.
    HeapEntry* liveCell(TInt32 reference) const;
    // The native object of a reference, which must have the heap type and be a
    // T: NullPointer for 0, Runtime otherwise.
    template <class T>
    T* object(TInt32 reference, TInt32 heapType) const;

    // ---- Figures.
    // Bytes in use (headers, objects, their waste and what native objects own
    // outside the heap). With a report string, appends the figures as text.
    TInt64 getMemUsage(OString* report);
    // getMemUsage's total without the walk of every entry: from the free
    // lists' sum and the native objects' own figures.
    TInt64 memoryInUse() const;
    TInt32 liveEntryCount() const { return mLiveEntries; }
    TInt32 poolCount() const { return mPools.size(); }
    TInt64 poolBytes() const { return mPoolBytes; }

private:
    // An entry found in a pool.
    struct Located {
        HeapPool* pool;
        HeapEntry* entry;
        VmWord header;
        TUint32 bit;

        static Located at(HeapPool* pool, TUint32 bit) {
            return Located{pool, pool->entryAt(bit), pool->headerAt(bit), bit};
        }
    };
    // The free neighbours a freed entry merges with (0: none).
    struct MergePlan {
        ListPosition next;
        ListPosition previous;
    };

    // ---- Pools and free entries.
    ListPosition addPool(bool native, TUint32 usable);
    // Turns the free entry of `position` into a live one of `need` bytes of
    // capacity (or all of it), splitting off the rest.
    HeapEntry* take(ListPosition position, TUint32 used, TUint32 need, TInt32 gcData, TInt32 heapType);
    static void writeFreeHeader(HeapEntry* entry, TUint32 capacity, ListPosition position);
    static bool freeHeaderAgrees(HeapEntry* entry, ListPosition position, TUint32 capacity);
    static void zeroFill(char* data, TUint32 bytes);
    static void zeroFill64(char* data);
    [[noreturn]] static void refuseRequest(TInt32 size, TInt32 gcData, TInt32 heapType);

    // ---- Lookups. The inline ones answer the common case quickly and leave
    // the precise refusal to the out-of-line ones. `notLiveCode` is thrown for
    // a free entry or a sentinel.
    bool findLiveStart(TInt32 reference, Located& out) const;
    bool headerAgrees(const Located& e) const;
    Located locateLive(TInt32 reference, TInt32 notLiveCode) const;
    Located locateLiveSlow(TInt32 reference, TInt32 notLiveCode) const;
    bool findEntryStart(VmWord header, Located& out) const;
    // The entry beginning at `header` during a walk of its pool, checked.
    Located walkEntry(HeapPool& pool, VmWord header) const;
    void checkLive(const Located& e) const;
    [[noreturn]] void refuseLive(const Located& e) const;
    // The checked free-list position of the free entry at `header`.
    ListPosition checkFree(HeapEntry* entry, VmWord header) const;
    void checkSentinels(const HeapPool& pool) const;
    [[noreturn]] void corrupt(VmWord header) const;

    // ---- Freeing.
    MergePlan planMerge(const Located& e) const;
    static bool isPlain(const Located& e);  // no native object, no root
    HeapEntry* release(const Located& e);
    HeapEntry* releasePlain(const Located& e);
    void freeSlow(TInt32 reference);
    HeapEntry* releaseSlow(const Located& e);
    HeapEntry* merge(const Located& e, const MergePlan& plan);
    void destroyObject(HeapEntry* entry);
    void abandonObject(TInt32 reference);
    void dropRoots(const Located& e);

    // ---- Collection.
    template <class F>
    void marking(F pushRoots);
    void drainMarkStack();
    void markEntry(TInt32 reference);
    void pushArrayVariable(TInt32 arrayReference, bool referenceElements);
    void pushClassFields(const Located& e);
    static TInt32 fieldOf(const Located& e, TInt64 index);
    [[noreturn]] static void refuseField(const Located& e, TInt64 index);
    void sweep();
    void sweepPools();
    void destroyIfUnreachable(TInt32 reference);
    void sweepPool(HeapPool& pool);
    void destroyAllObjects();

    template <class T, class... Args>
    void constructObject(TInt32 reference, Args&&... args);
    static GCObject* objectAt(HeapEntry* entry) { return reinterpret_cast<GCObject*>(entry->data()); }

    InterfaceForCallingGc* mCollector;
    const Vec<Vec<int>>& mReferenceOffsets;
    const Vec<Vec<int>>& mArrayOffsets;
    const Vec<Vec<char>>& mArrayFlags;
    TInt32 mDefaultPoolSize;

    FreeLists mFreeLists;
    PoolDirectory mDirectory;
    mutable HeapPool* mRecentPool = nullptr;  // the pool of the last lookup of a live entry; never null once built
    // Native objects found live, remembered until the next object is
    // destroyed or abandoned: only that ends one (their headers are out of
    // bytecode's reach), so until then the answer stands without the maps.
    // Every other entry is always looked up afresh.
    struct EntryMemo {
        TInt32 reference;
        TUint64 destroyed;
        HeapEntry* entry;
    };
    static constexpr TUint32 kEntryMemoSlots = 8;
    mutable EntryMemo mEntryMemo[kEntryMemoSlots] = {};
    TUint64 mDestroyed = 0;  // objects destroyed or abandoned so far
    // Pointer cells found live, remembered until any entry goes back to the
    // free space or an object is destroyed (the stamp is the sum of both counts).
    mutable EntryMemo mCellMemo[kEntryMemoSlots] = {};
    TUint64 mReleased = 0;  // entries freed one by one, and sweeps
    Vec<HeapPool*> mPools;                    // sorted by address
    // Roots: the pools' roots maps hold each registered entry once; entries
    // registered more than once have their further registrations counted here.
    std::unordered_map<TInt32, TInt32> mExtraRoots;
    TInt32 mRootCount = 0;  // registrations in all
    Vec<TInt32> mMarkStack;
    bool mCollecting = false;
    TInt32 mLiveEntries = 0;
    TInt64 mPoolBytes = 0;
};

template <class T, class... Args>
void VMHeap::constructObject(TInt32 reference, Args&&... args) {
    static_assert(std::is_base_of<GCObject, T>::value, "heap objects derive from GCObject");
    static_assert(alignof(T) <= kObjectAlignment, "heap objects need at most 8-byte alignment");
    void* place = HeapEntry::ofReference(reference)->data();
    T* object = nullptr;
    try {
        object = new (place) T(std::forward<Args>(args)...);
    } catch (...) {
        abandonObject(reference);
        throw;
    }
    // The heap destroys and marks the object through a GCObject* at the data address.
    MCB_ASSERT(static_cast<void*>(static_cast<GCObject*>(object)) == place);
}

template <class T, class... Args>
TInt32 VMHeap::createObject(TInt32 heapType, Args&&... args) {
    TInt32 reference = allocate(TInt32(sizeof(T)), kGcDataObject, heapType);
    constructObject<T>(reference, std::forward<Args>(args)...);
    return reference;
}

template <class T, class... Args>
VMHeap::ObjectInCell VMHeap::createObjectInCell(TInt32 heapType, Args&&... args) {
    EntryPair pair = allocateTwo(TInt32(sizeof(T)), kGcDataObject, heapType, 4, GC_CODE_POINTER_CELL);
    try {
        constructObject<T>(pair.first, std::forward<Args>(args)...);
    } catch (...) {
        free(pair.second);
        throw;
    }
    HeapEntry::ofReference(pair.second)->words()[0] = pair.first;
    return ObjectInCell{pair.second, pair.first};
}

inline HeapEntry* VMHeap::liveEntry(TInt32 reference) const {
    EntryMemo& memo = mEntryMemo[((TUint32(reference) >> 3) ^ (TUint32(reference) >> 7)) % kEntryMemoSlots];
    if (memo.reference == reference && memo.destroyed == mDestroyed && reference) return memo.entry;
    if (!reference) ErrorHandling::throwError(ErrorHandling::NullPointer);
    const Located e = locateLive(reference, ErrorHandling::Runtime);
    if (e.pool->native && e.entry->gcData == kGcDataObject) memo = EntryMemo{reference, mDestroyed, e.entry};
    return e.entry;
}

inline HeapEntry* VMHeap::liveCell(TInt32 reference) const {
    EntryMemo& memo = mCellMemo[((TUint32(reference) >> 3) ^ (TUint32(reference) >> 7)) % kEntryMemoSlots];
    const TUint64 stamp = mDestroyed + mReleased;
    if (memo.reference == reference && memo.destroyed == stamp && reference) return memo.entry;
    HeapEntry* entry = liveEntry(reference);
    if (entry->gcData == 0 && entry->gcCode == GC_CODE_POINTER_CELL && entry->size >= 4)
        memo = EntryMemo{reference, stamp, entry};
    return entry;
}

template <class T>
T* VMHeap::object(TInt32 reference, TInt32 heapType) const {
    HeapEntry* entry = liveEntry(reference);
    if (entry->gcData == kGcDataObject && entry->gcCode == heapType) {
        GCObject* object = objectAt(entry);
        // The object's own class is answered by its type record alone; only
        // another class (a subclass, or the wrong object) takes the full cast.
        if (typeid(*object) == typeid(T)) return static_cast<T*>(object);
        if (T* result = dynamic_cast<T*>(object)) return result;
    }
    ErrorHandling::throwError(ErrorHandling::Runtime, "heap entry is not the expected object");
}

#include "HeapFastPath.h"
