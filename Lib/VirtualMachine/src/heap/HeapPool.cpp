// HeapPool: the searches of the start map that may cross many groups.
#include "HeapPool.h"

// The capacity must end before the end sentinel, and the first start after `bit` must lie exactly
// span(capacity) positions on (capacity 256: 71). Searching up to next + 1 makes an earlier start
// or none give a value other than next.
bool HeapPool::farCapacityFits(TUint32 bit, TUint32 capacity) const {
    TUint32 next = bit + HeapEntry::span(capacity);
    return capacity <= (lastBit - bit) * 4 - HeapEntry::kOverhead && nextStart(bit + 1, next + 1) == next;
}

TUint32 HeapPool::nextStart(TUint32 from, TUint32 limit) const {
    if (from >= limit) return limit;
    TUint32 index = from / 64;
    TUint64 bits = groups.data()[index].starts & (~TUint64(0) << (from % 64));
    while (!bits) {
        // Stops at the group holding `limit` or beyond, so groups past it are never read.
        if (++index * 64 >= limit) return limit;
        bits = groups.data()[index].starts;
    }
    TUint32 found = index * 64 + TUint32(__builtin_ctzll(bits));
    return found < limit ? found : limit;
}

TUint32 HeapPool::previousStart(TUint32 upTo) const {
    TUint32 index = upTo / 64;
    // Keeps the positions up to `upTo` in its group; the start sentinel's bit 0 ends the loop
    // below.
    TUint64 bits = groups.data()[index].starts & (~TUint64(0) >> (63 - upTo % 64));
    while (!bits) bits = groups.data()[--index].starts;
    return index * 64 + 63 - TUint32(__builtin_clzll(bits));
}
