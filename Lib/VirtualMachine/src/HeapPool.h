#pragma once
// One pool of the heap: a block of VM memory carved into entries, and the
// host-side maps of it. Entry headers lie where bytecode may write (in the data
// region), so the maps, kept outside the VM memory range, are the authority on
// where entries begin and which are free, marked or rooted; a header is only
// believed when it agrees with them.
#include "Types.h"
#include "Vec.h"

// A fixed-size set of bits, one per 4-byte position of a pool.
class BitMap {
public:
    explicit BitMap(TUint32 bits) { mWords.resize(TInt32((bits + 63) / 64)); }

    bool test(TUint32 i) const { return (word(i) >> (i % 64)) & 1; }
    void set(TUint32 i) { word(i) |= TUint64(1) << (i % 64); }
    void clear(TUint32 i) { word(i) &= ~(TUint64(1) << (i % 64)); }
    void clearAll() {
        for (TUint64& w : mWords) w = 0;
    }

    // The first set bit in [from, limit), or `limit` when there is none.
    TUint32 nextSet(TUint32 from, TUint32 limit) const {
        if (from >= limit) return limit;
        TUint32 index = from / 64;
        TUint64 bits = mWords.data()[index] & (~TUint64(0) << (from % 64));
        while (!bits) {
            if (++index * 64 >= limit) return limit;
            bits = mWords.data()[index];
        }
        TUint32 found = index * 64 + TUint32(__builtin_ctzll(bits));
        return found < limit ? found : limit;
    }

    // The last set bit at or below `upTo`, or -1 when there is none.
    TInt64 previousSet(TUint32 upTo) const {
        TInt64 index = upTo / 64;
        TUint64 bits = mWords.data()[index] & (~TUint64(0) >> (63 - upTo % 64));
        while (!bits) {
            if (--index < 0) return -1;
            bits = mWords.data()[index];
        }
        return index * 64 + 63 - __builtin_clzll(bits);
    }

    // Calls f(i) for every set bit.
    template <typename F>
    void forEachSet(F f) const {
        for (TInt32 index = 0; index < mWords.size(); ++index) {
            for (TUint64 bits = mWords.data()[index]; bits; bits &= bits - 1)
                f(TUint32(index) * 64 + TUint32(__builtin_ctzll(bits)));
        }
    }

private:
    TUint64& word(TUint32 i) { return mWords.data()[i / 64]; }
    TUint64 word(TUint32 i) const { return mWords.data()[i / 64]; }

    Vec<TUint64> mWords;
};

struct HeapPool {
    HeapPool(VmWord block, VmWord firstHeader, TUint32 usable, bool native)
        : block(block),
          first(firstHeader),
          last(firstHeader + usable + 56),
          bytes(last + 24 - block),
          native(native),
          starts(bitCount()),
          frees(bitCount()),
          marks(bitCount()),
          roots(bitCount()) {}

    VmWord block;   // what VmMemory handed out; released with the heap
    VmWord first;   // header of the start sentinel
    VmWord last;    // header of the end sentinel
    TUint32 bytes;  // from the block's start to the end sentinel's end
    bool native;    // in the native region: holds GCObjects
    BitMap starts;  // an entry's header begins here (sentinels included)
    BitMap frees;   // ... and the entry is free
    BitMap marks;   // ... and it is marked in the running collection
    BitMap roots;   // ... and it is registered as a root

    VmWord firstEntry() const { return first + 28; }
    TUint32 bitOf(VmWord header) const { return (header - first) / 4; }
    VmWord headerAt(TUint32 bit) const { return first + bit * 4; }
    // Does the word lie within the pool's entries, sentinels included?
    bool contains(VmWord word) const { return word >= first && word < last + 24; }
    bool isSentinel(VmWord header) const { return header == first || header == last; }

private:
    TUint32 bitCount() const { return (last - first) / 4 + 1; }
};
