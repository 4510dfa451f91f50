#pragma once
// The layout of a heap entry and the heap types.
//
// An entry is a 24-byte header, the data area (its capacity, `size` bytes) and
// a 4-byte trailer holding capacity + 28, so that the entry in front of a
// header can be found. A reference is the word address of the data area.
#include "Types.h"
#include "VmMemory.h"

// Heap types (the header's gcCode) and what the collector does with them.
enum HeapType : TInt32 {
    GC_CODE_FREE = 0,                 // a free entry
    GC_CODE_CLASS_OBJECT = 1,         // word 0 = class number; fields per the class tables
    GC_CODE_WORDS = 2,                // words without references
    GC_CODE_STRING = 3,               // OString
    GC_CODE_BITMAP = 5,               // bitmap object
    GC_CODE_ARRAY_HOLDER = 6,         // an array variable whose elements are not references
    GC_CODE_OBJECT_ARRAY_HOLDER = 7,  // an array variable whose elements are references
    GC_CODE_NATIVE = 8,               // native object in general
    GC_CODE_POINTER_CELL = 14,        // word 0 = reference
    GC_CODE_BITMAP_HANDLE = 16,       // word 0 = kind, words 1 and 2 = references
    GC_CODE_TERMINATOR = 18,          // pool sentinel
};

// The types a live entry may have: 1 to 17.
constexpr TInt32 kFirstLiveHeapType = 1;
constexpr TInt32 kLastLiveHeapType = 17;

// GC data of an entry holding a GCObject; plain entries have 0.
constexpr TInt32 kGcDataObject = -1;

struct HeapEntry {
    TInt32 usedSize;                // bytes requested, rounded up to a multiple of 4
    TInt32 size;                    // capacity of the data area
    TInt32 gcData;                  // kGcDataObject or 0
    TInt32 mark;                    // 0; 2 while a native object's destructor runs (marks are in the pool maps)
    TInt32 gcCode;                  // heap type; GC_CODE_FREE for a free entry
    TUint32 freeHeapEntryIterator;  // position in a free list; 0 when not free

    static constexpr TUint32 kHeaderBytes = 24;
    static constexpr TUint32 kOverhead = 28;  // header and trailer
    // 4-byte positions from an entry's header to the next header.
    static constexpr TUint32 span(TUint32 capacity) { return (kOverhead + capacity) / 4; }

    VmWord headerWord() const { return VmMemory::toWord(this); }
    TInt32 reference() const { return TInt32(headerWord() + kHeaderBytes); }
    char* data() { return reinterpret_cast<char*>(this) + kHeaderBytes; }
    TInt32* words() { return reinterpret_cast<TInt32*>(data()); }
    // The trailer behind a data area of `capacity` bytes, and the header behind it.
    TInt32& trailer(TUint32 capacity) { return *reinterpret_cast<TInt32*>(data() + capacity); }
    HeapEntry* following(TUint32 capacity) {
        return reinterpret_cast<HeapEntry*>(data() + capacity + (kOverhead - kHeaderBytes));
    }

    // Every header is written here: the header words, then (format) the
    // trailer that goes with the capacity. The end sentinel has no trailer.
    void formatHeader(TInt32 used, TUint32 capacity, TInt32 gcDataValue, TInt32 heapType, TUint32 position) {
        usedSize = used;
        size = TInt32(capacity);
        gcData = gcDataValue;
        mark = 0;
        gcCode = heapType;
        freeHeapEntryIterator = position;
    }
    void format(TInt32 used, TUint32 capacity, TInt32 gcDataValue, TInt32 heapType, TUint32 position) {
        formatHeader(used, capacity, gcDataValue, heapType, position);
        trailer(capacity) = TInt32(capacity + kOverhead);
    }
    // A new capacity for an entry that keeps the rest of its header.
    void resize(TUint32 capacity) {
        size = TInt32(capacity);
        trailer(capacity) = TInt32(capacity + kOverhead);
    }

    // Unchecked: use VMHeap's lookups for references of unknown origin.
    static HeapEntry* atHeader(VmWord header) { return VmMemory::toPointer<HeapEntry>(header); }
    static HeapEntry* ofReference(TInt32 reference) { return atHeader(VmWord(reference) - kHeaderBytes); }
};
static_assert(sizeof(HeapEntry) == HeapEntry::kHeaderBytes, "the header is six words");
