#pragma once
// The heap's free lists: for each of the two regions, 32 doubly linked lists
// of free entries by size class (list k holds capacities c with
// 2^(k-1) < c <= 2^k, list 0 those up to 1). Nodes live on the host side and
// are the authority on a free entry's place and capacity; the entry's header
// names its node by position (0 is "none"), which is only believed when the
// node names that header back.
#include "ErrorHandling.h"
#include "HeapPool.h"
#include "Types.h"
#include "Vec.h"

typedef TUint32 ListPosition;

// The free list of a capacity: the smallest k with 2^k >= capacity (0 for 0 and 1).
inline TUint32 sizeClass(TUint32 capacity) {
    return capacity <= 1 ? 0 : 32 - TUint32(__builtin_clz(capacity - 1));
}

struct FreeNode {
    VmWord header;  // 0 while the node is unused
    TUint32 capacity;
    HeapPool* pool;
    ListPosition previous;
    ListPosition next;
    TUint32 list;  // sizeClass(capacity)
};

class FreeLists {
public:
    static constexpr TUint32 kCount = 32;

    FreeLists() { mNodes.resize(1); }  // position 0 is never handed out
    FreeLists(const FreeLists&) = delete;
    FreeLists& operator=(const FreeLists&) = delete;

    const FreeNode& node(ListPosition position) const { return mNodes.data()[position]; }
    // The capacities of every filed entry, summed.
    TUint64 freeBytes() const { return mFreeBytes; }

    // The node at a position read from a header, if it is the one of `header`.
    const FreeNode* find(ListPosition position, VmWord header) const {
        if (position >= ListPosition(mNodes.size())) return nullptr;
        const FreeNode& n = mNodes.data()[position];
        return n.header == header ? &n : nullptr;  // headers are never 0
    }

    // A free entry of at least `capacity` bytes: the first of the first
    // non-empty larger class, where every entry fits; else the first that fits
    // in the exact class; else 0.
    ListPosition findFit(bool native, TUint32 capacity) const {
        const Lists& lists = mLists[native];
        TUint32 k = sizeClass(capacity);
        TUint32 larger = lists.nonEmpty & (~1u << k);
        if (larger) return lists.head[__builtin_ctz(larger)];
        for (ListPosition p = lists.head[k]; p; p = node(p).next)
            if (node(p).capacity >= capacity) return p;
        return 0;
    }

    // Appends a free entry to the list of its capacity.
    ListPosition file(HeapPool* pool, VmWord header, TUint32 capacity) {
        ListPosition position = mUnused;
        if (position) {
            mUnused = mNodes.data()[position].next;
        } else {
            position = ListPosition(mNodes.size());
            // A sweep may file a million nodes: grow by doubling.
            if (mNodes.size() == mNodes.capacity()) mNodes.reserve(2 * mNodes.size());
            mNodes.append(FreeNode());
        }
        FreeNode& n = mNodes.data()[position];
        n.header = header;
        n.capacity = capacity;
        n.pool = pool;
        n.list = sizeClass(capacity);
        link(position);
        mFreeBytes += capacity;
        return position;
    }

    void unfile(ListPosition position) {
        unlink(position);
        FreeNode& n = mNodes.data()[position];
        mFreeBytes -= n.capacity;
        n.header = 0;
        n.next = mUnused;
        mUnused = position;
    }

    // The node takes on the free entry that replaces its own after a split
    // (smaller) or a merge (larger); it keeps its place in the list while the
    // capacity stays in its class.
    void shrink(ListPosition position, VmWord header, TUint32 capacity) {
        FreeNode& n = mNodes.data()[position];
        bool sameClass = capacity > (1u << n.list >> 1);
        replace(n, position, header, capacity, sameClass);
    }
    void grow(ListPosition position, VmWord header, TUint32 capacity) {
        FreeNode& n = mNodes.data()[position];
        bool sameClass = capacity <= (1u << n.list);
        replace(n, position, header, capacity, sameClass);
    }

    void clear() {
        mNodes.resize(1);
        mUnused = 0;
        mFreeBytes = 0;
        mLists[0] = mLists[1] = Lists();
    }

private:
    struct Lists {
        ListPosition head[kCount] = {};
        ListPosition tail[kCount] = {};
        TUint32 nonEmpty = 0;  // bit k: list k is not empty
    };

    void replace(FreeNode& n, ListPosition position, VmWord header, TUint32 capacity, bool sameClass) {
        n.header = header;
        mFreeBytes += TUint64(capacity) - n.capacity;
        if (sameClass) {
            n.capacity = capacity;
            return;
        }
        unlink(position);
        n.capacity = capacity;
        n.list = sizeClass(capacity);
        link(position);
    }

    void link(ListPosition position) {
        FreeNode& n = mNodes.data()[position];
        TUint32 k = n.list;
        MCB_ASSERT(k < kCount);
        Lists& lists = mLists[n.pool->native];
        n.previous = lists.tail[k];
        n.next = 0;
        if (n.previous)
            mNodes.data()[n.previous].next = position;
        else
            lists.head[k] = position;
        lists.tail[k] = position;
        lists.nonEmpty |= 1u << k;
    }

    void unlink(ListPosition position) {
        FreeNode& n = mNodes.data()[position];
        TUint32 k = n.list;
        Lists& lists = mLists[n.pool->native];
        if (n.previous)
            mNodes.data()[n.previous].next = n.next;
        else
            lists.head[k] = n.next;
        if (n.next)
            mNodes.data()[n.next].previous = n.previous;
        else
            lists.tail[k] = n.previous;
        if (!lists.head[k]) lists.nonEmpty &= ~(1u << k);
    }

    Vec<FreeNode> mNodes;
    ListPosition mUnused = 0;  // chain of unused nodes through `next`
    TUint64 mFreeBytes = 0;
    Lists mLists[2];           // data region, native region
};
