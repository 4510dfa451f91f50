#pragma once
// One pool of the heap: a block of VM memory carved into entries, and the
// host-side maps of it. Entry headers lie where bytecode may write (in the data
// region), so the maps, kept outside the VM memory range, are the authority on
// where entries begin and which are free, marked or rooted; a header is only
// believed when it agrees with them.
#include <memory>

#include "HeapEntry.h"
#include "Types.h"
#include "Vec.h"

// The maps of 64 consecutive 4-byte positions of a pool, side by side so that
// one cache line answers every question about an entry. (Starts and frees are
// not neighbours: updated together, they would be merged into one wide store
// that a later narrow load cannot take its value from.)
struct PoolBits {
    TUint64 starts;  // an entry's header begins here (sentinels included)
    TUint64 marks;   // ... and it is marked in the running collection
    TUint64 frees;   // ... and the entry is free
    TUint64 roots;   // ... and it is registered as a root
};

struct HeapPool {
    // Bytes of a pool beyond its usable ones: the start sentinel (an entry of
    // capacity 0), the overhead of the free entry and the end sentinel's header.
    static constexpr TUint32 kSentinelBytes = 2 * HeapEntry::kOverhead + HeapEntry::kHeaderBytes;

    HeapPool(VmWord block, VmWord firstHeader, TUint32 usable, bool native)
        : block(block),
          first(firstHeader),
          last(firstHeader + usable + 2 * HeapEntry::kOverhead),
          bytes(last + HeapEntry::kHeaderBytes - block),
          native(native),
          lastBit((last - first) / 4) {
        // One spare group behind the last, so that a window of 64 bits may
        // always read the group after its first.
        groups.resize(TInt32(lastBit / 64 + 2));
    }

    VmWord block;     // what VmMemory handed out; released with the heap
    VmWord first;     // header of the start sentinel
    VmWord last;      // header of the end sentinel
    TUint32 bytes;    // from the block's start to the end sentinel's end
    bool native;      // in the native region: holds GCObjects
    TUint32 lastBit;  // position of the end sentinel
    Vec<PoolBits> groups;

    VmWord firstEntry() const { return first + HeapEntry::kOverhead; }
    // The position of a header that is aligned and lies strictly between the
    // sentinels; anything else gives lastBit or more.
    TUint32 innerBit(VmWord header) const {
        constexpr TUint32 firstBit = HeapEntry::span(0);  // that of firstEntry()
        TUint32 offset = header - firstEntry();
        TUint32 slot = (offset >> 2) | (offset << 30);  // a misaligned offset becomes huge
        return slot < lastBit - firstBit ? slot + firstBit : lastBit;
    }
    // Map positions and headers: the one conversion each way.
    TUint32 bitOf(VmWord header) const { return (header - first) / 4; }
    VmWord headerAt(TUint32 bit) const { return first + bit * 4; }
    HeapEntry* entryAt(TUint32 bit) const { return HeapEntry::atHeader(headerAt(bit)); }
    // Does the word lie within the pool's entries, sentinels included?
    bool contains(VmWord word) const { return word >= first && word < last + HeapEntry::kHeaderBytes; }
    bool isSentinel(VmWord header) const { return header == first || header == last; }

    PoolBits& group(TUint32 bit) { return groups.data()[bit / 64]; }
    const PoolBits& group(TUint32 bit) const { return groups.data()[bit / 64]; }
    static TUint64 maskOf(TUint32 bit) { return TUint64(1) << (bit % 64); }
    static bool test(TUint64 bits, TUint32 bit) { return (bits >> (bit % 64)) & 1; }

    bool isStart(TUint32 bit) const { return test(group(bit).starts, bit); }
    bool isFree(TUint32 bit) const { return test(group(bit).frees, bit); }
    bool isMarked(TUint32 bit) const { return test(group(bit).marks, bit); }
    bool isRoot(TUint32 bit) const { return test(group(bit).roots, bit); }
    // Does the entry starting at `bit` have exactly `capacity` bytes (a
    // multiple of 4), that is, is the next start where its header says?
    bool capacityFits(TUint32 bit, TUint32 capacity) const {
        TUint32 span = HeapEntry::span(capacity);  // positions to the next header
        if (__builtin_expect(span > 63, 0)) return farCapacityFits(bit, capacity);
        // The 64 positions from `bit` on: its own start, none, then the next one.
        const PoolBits* g = &groups.data()[bit / 64];
        TUint32 shift = bit % 64;
        TUint64 window = (g[0].starts >> shift) | ((g[1].starts << 1) << (63 - shift));
        return (window & ((TUint64(2) << span) - 1)) == (TUint64(1) | TUint64(1) << span);
    }
    bool farCapacityFits(TUint32 bit, TUint32 capacity) const;

    // The first start in [from, limit), or `limit` when there is none.
    TUint32 nextStart(TUint32 from, TUint32 limit) const;

    // The last start at or below `upTo`; the start sentinel ends the search.
    TUint32 previousStart(TUint32 upTo) const;

    // Calls f(bit) for each live entry, only for those neither marked nor
    // rooted, or only for the rooted ones, in address order. The maps are read afresh after each call,
    // which may change them. Before the entries of a group, ahead(bit) is
    // called for those of a group further on (to prefetch their headers).
    enum Selection { kAll, kUnmarkedOnly, kRootsOnly };
    template <typename F, typename Ahead>
    void forEachLive(Selection selection, F f, Ahead ahead) const {
        TInt32 count = groups.size();
        TUint64 skipMarked = selection == kUnmarkedOnly ? ~TUint64(0) : 0;
        TUint64 rootsOnly = selection == kRootsOnly ? ~TUint64(0) : 0;
        auto candidatesOf = [&](TInt32 index) {
            const PoolBits& g = groups.data()[index];
            TUint64 candidates = g.starts & ~(g.frees | ((g.marks | g.roots) & skipMarked)) & (g.roots | ~rootsOnly);
            if (index == 0) candidates &= ~TUint64(1);  // the start sentinel
            if (index == TInt32(lastBit / 64)) candidates &= ~maskOf(lastBit);
            return candidates;
        };
        constexpr TInt32 kAhead = 6;
        for (TInt32 index = 0; index < count; ++index) {
            if (index + kAhead < count)
                for (TUint64 bits = candidatesOf(index + kAhead); bits; bits &= bits - 1)
                    ahead(TUint32(index + kAhead) * 64 + TUint32(__builtin_ctzll(bits)));
            TUint64 passed = 0;  // positions of this group already visited
            for (;;) {
                TUint64 candidates = candidatesOf(index) & ~passed;
                if (!candidates) break;
                TUint32 bit = TUint32(index) * 64 + TUint32(__builtin_ctzll(candidates));
                passed |= (maskOf(bit) << 1) - 1;
                f(bit);
            }
        }
    }
    template <typename F>
    void forEachLive(Selection selection, F f) const {
        forEachLive(selection, f, [](TUint32) {});
    }

    void clearMarks() {
        for (PoolBits& g : groups) g.marks = 0;
    }
};

// Finds the pool holding a VM word in two steps: pools are made of whole pages,
// so a page belongs to one pool at most.
class PoolDirectory {
public:
    HeapPool* find(VmWord word) const {
        HeapPool* const* leaf = mLeaves[word >> kLeafShift].get();
        return leaf ? leaf[(word >> kPageShift) & (kLeafSize - 1)] : nullptr;
    }

    // Registers every page of [start, end).
    void add(HeapPool* pool, VmWord start, VmWord end) {
        for (TUint64 page = start >> kPageShift; page <= TUint64(end - 1) >> kPageShift; ++page) {
            std::unique_ptr<HeapPool*[]>& leaf = mLeaves[page >> (kLeafShift - kPageShift)];
            if (!leaf) leaf.reset(new HeapPool*[kLeafSize]());
            leaf[page & (kLeafSize - 1)] = pool;
        }
    }
    // Forgets the pages of [start, end) registered for `pool` (after a failed add).
    void remove(const HeapPool* pool, VmWord start, VmWord end) {
        for (TUint64 page = start >> kPageShift; page <= TUint64(end - 1) >> kPageShift; ++page) {
            HeapPool** leaf = mLeaves[page >> (kLeafShift - kPageShift)].get();
            if (leaf && leaf[page & (kLeafSize - 1)] == pool) leaf[page & (kLeafSize - 1)] = nullptr;
        }
    }

private:
    static constexpr int kPageShift = 12;
    static constexpr int kLeafShift = 22;
    static constexpr TUint32 kLeafSize = 1u << (kLeafShift - kPageShift);

    std::unique_ptr<HeapPool*[]> mLeaves[1u << (32 - kLeafShift)];
};
