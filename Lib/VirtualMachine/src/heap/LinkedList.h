#pragma once
// Doubly linked lists whose entries come from a shared allocator and are named
// by 32-bit positions (0 is "no entry"). The heap keeps its free lists and its
// root list in them and stores a free entry's position in the entry's header;
// since that header may have been overwritten, a position read back from it is
// checked with find() / contains() before it is used.
#include "ErrorHandling.h"
#include "Types.h"
#include "Vec.h"

typedef TUint32 ListPosition;

template <typename T>
struct ListEntry {
    T value{};
    ListPosition previous = 0;
    ListPosition next = 0;
    TInt32 owner = -1;  // id of the list holding the entry, -1 while the entry is unused
};

// Hands out list entries from one growing array (amortised constant time);
// released entries are reused first.
template <typename T>
class ListEntryAllocator {
public:
    ListEntryAllocator() { mEntries.resize(1); }  // position 0 is never handed out
    ListEntryAllocator(const ListEntryAllocator&) = delete;
    ListEntryAllocator& operator=(const ListEntryAllocator&) = delete;

    // A new id for a list drawing on this allocator.
    TInt32 newListId() { return mNextListId++; }

    ListPosition take(TInt32 owner) {
        ListPosition position = mFirstUnused;
        if (position) {
            mFirstUnused = at(position).next;
        } else {
            position = ListPosition(mEntries.size());
            mEntries.append(ListEntry<T>());
        }
        ListEntry<T>& entry = at(position);
        entry.owner = owner;
        entry.previous = entry.next = 0;
        return position;
    }

    void give(ListPosition position) {
        ListEntry<T>& entry = at(position);
        entry.owner = -1;
        entry.next = mFirstUnused;
        mFirstUnused = position;
    }

    // Unchecked access to an entry handed out by take().
    ListEntry<T>& at(ListPosition position) { return mEntries.data()[position]; }
    const ListEntry<T>& at(ListPosition position) const { return mEntries.data()[position]; }

    // The entry at a position of unknown origin, or null when it is not one in use.
    const ListEntry<T>* find(ListPosition position) const {
        if (position == 0 || position >= ListPosition(mEntries.size())) return nullptr;
        const ListEntry<T>& entry = at(position);
        return entry.owner >= 0 ? &entry : nullptr;
    }

private:
    Vec<ListEntry<T>> mEntries;
    ListPosition mFirstUnused = 0;
    TInt32 mNextListId = 0;
};

template <typename T>
class LinkedList {
public:
    LinkedList() = default;
    explicit LinkedList(ListEntryAllocator<T>* allocator) { attach(allocator); }
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;
    ~LinkedList() { clear(); }

    // Binds a default-constructed list to its allocator.
    void attach(ListEntryAllocator<T>* allocator) {
        mAllocator = allocator;
        mId = allocator->newListId();
    }

    TInt32 id() const { return mId; }
    TInt32 size() const { return mSize; }
    bool isEmpty() const { return mSize == 0; }
    ListPosition first() const { return mHead; }
    ListPosition last() const { return mTail; }
    ListPosition next(ListPosition position) const { return mAllocator->at(position).next; }
    ListPosition previous(ListPosition position) const { return mAllocator->at(position).previous; }
    T& value(ListPosition position) { return mAllocator->at(position).value; }
    const T& value(ListPosition position) const { return mAllocator->at(position).value; }

    // Is `position` (of unknown origin) an entry of this list?
    bool contains(ListPosition position) const {
        const ListEntry<T>* entry = mAllocator->find(position);
        return entry && entry->owner == mId;
    }

    ListPosition append(const T& value) {
        ListPosition position = mAllocator->take(mId);
        ListEntry<T>& entry = mAllocator->at(position);
        entry.value = value;
        entry.previous = mTail;
        if (mTail)
            mAllocator->at(mTail).next = position;
        else
            mHead = position;
        mTail = position;
        ++mSize;
        return position;
    }

    // Removes an entry of this list.
    void remove(ListPosition position) {
        ListEntry<T>& entry = mAllocator->at(position);
        MCB_ASSERT(entry.owner == mId);
        if (entry.previous)
            mAllocator->at(entry.previous).next = entry.next;
        else
            mHead = entry.next;
        if (entry.next)
            mAllocator->at(entry.next).previous = entry.previous;
        else
            mTail = entry.previous;
        --mSize;
        mAllocator->give(position);
    }

    void clear() {
        while (mHead) remove(mHead);
    }

private:
    ListEntryAllocator<T>* mAllocator = nullptr;
    ListPosition mHead = 0;
    ListPosition mTail = 0;
    TInt32 mSize = 0;
    TInt32 mId = -1;
};
