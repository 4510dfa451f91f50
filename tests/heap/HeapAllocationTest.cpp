// Allocation, splitting, merging, reuse and the multi-entry forms.
#include <cstring>

#include "HeapTestSupport.h"

namespace {

using AllocationTest = HeapTest;

TEST_F(AllocationTest, ZeroByteRequestYieldsDistinctEntriesOfCapacityZero) {
    TInt32 first = heap.allocate(0, 0, GC_CODE_WORDS);
    TInt32 second = heap.allocate(0, 0, GC_CODE_WORDS);
    ASSERT_NE(first, 0);
    EXPECT_EQ(entryOf(first)->size, 0);
    EXPECT_EQ(entryOf(first)->usedSize, 0);
    EXPECT_EQ(second - first, 28) << "an empty entry still takes its header and trailer";
    EXPECT_EQ(heap.liveEntryCount(), 2);
    heap.free(first);
    heap.free(second);
    EXPECT_EQ(heap.liveEntryCount(), 0);
}

TEST_F(AllocationTest, SizesRoundToWordsAndEntriesComeZeroFilled) {
    const struct { TInt32 request, used; } cases[] = {{1, 4}, {4, 4}, {5, 8}, {63, 64}, {1000, 1000}};
    for (auto c : cases) {
        SCOPED_TRACE(c.request);
        TInt32 dirty = heap.allocate(c.request, 0, GC_CODE_WORDS);
        std::memset(entryOf(dirty)->data(), 0xA5, entryOf(dirty)->size);
        heap.free(dirty);
        TInt32 reference = heap.allocate(c.request, 0, GC_CODE_WORDS);
        ASSERT_EQ(reference, dirty) << "the freed entry is reused";
        EXPECT_EQ(entryOf(reference)->usedSize, c.used);
        EXPECT_EQ(entryOf(reference)->size, c.used);
        for (TInt32 i = 0; i < c.used; ++i) ASSERT_EQ(entryOf(reference)->data()[i], 0) << "byte " << i;
        heap.free(reference);
    }
}

TEST_F(AllocationTest, ReusedEntriesComeZeroFilledWhetherSplitOrTakenWhole) {
    // A dirty free entry of `free` bytes between live ones, taken by a request of `request` bytes.
    const struct {
        TInt32 free, request, capacity;
    } cases[] = {
        {40, 20, 40},     // a rest of 20 bytes stays with the entry
        {80, 60, 80},     // the same, beyond the first 64 bytes
        {100, 64, 64},    // a rest of 8 bytes is split off
        {200, 8, 8},      // split far from the entry's end
        {300, 120, 120},  // split after a large request
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.free);
        TInt32 before = heap.allocate(4, 0, GC_CODE_WORDS);
        TInt32 dirty = heap.allocate(c.free, 0, GC_CODE_WORDS);
        TInt32 after = heap.allocate(4, 0, GC_CODE_WORDS);
        std::memset(entryOf(dirty)->data(), 0xA5, c.free);
        heap.free(dirty);
        TInt32 reference = heap.allocate(c.request, 0, GC_CODE_WORDS);
        ASSERT_EQ(reference, dirty);
        const TInt32 capacity = c.capacity;
        ASSERT_EQ(entryOf(reference)->size, capacity);
        for (TInt32 i = 0; i < capacity; ++i) ASSERT_EQ(entryOf(reference)->data()[i], 0) << "byte " << i;
        // The rest, if any, is a sound free entry.
        if (capacity < c.free) {
            HeapEntry* rest = entryOf(reference + capacity + 28);
            EXPECT_EQ(rest->gcCode, GC_CODE_FREE);
            EXPECT_EQ(rest->size, c.free - capacity - 28);
        }
        const TInt32 restHeader = capacity < c.free ? 28 : 0;
        EXPECT_EQ(heap.getMemUsage(nullptr), 80 + 3 * 28 + 4 + 4 + capacity + restHeader);
        heap.free(before);
        heap.free(after);
        heap.free(reference);
        ASSERT_EQ(heap.getMemUsage(nullptr), 80) << "everything merged back";
    }
}

TEST_F(AllocationTest, RequestAbovePoolSizeGetsAPoolOfExactlyThatSize) {
    TInt32 fits = heap.allocate(64000, 0, GC_CODE_WORDS);
    EXPECT_EQ(heap.poolCount(), 1) << "64000 bytes fill the first pool's free entry";
    EXPECT_EQ(entryOf(fits)->size, 64000);
    TInt32 large = heap.allocate(100000, 0, GC_CODE_WORDS);
    EXPECT_EQ(heap.poolCount(), 2);
    EXPECT_EQ(heap.poolBytes(), 64080 + 100080);
    EXPECT_EQ(entryOf(large)->size, 100000);
    heap.free(large);
    heap.free(fits);
    // Both pools stay and serve later requests.
    EXPECT_EQ(heap.allocate(100000, 0, GC_CODE_WORDS), large);
    EXPECT_EQ(heap.poolCount(), 2);
}

TEST_F(AllocationTest, EntrySplitsOnlyWhenTheRestExceedsTheOverhead) {
    // The fresh pool's free entry has 64000 bytes.
    const struct {
        TInt32 request, capacity, liveAfter;
    } cases[] = {
        {64000 - 28, 64000, 1},       // a rest of 28 bytes stays with the entry
        {64000 - 32, 64000 - 32, 1},  // a rest of 32 becomes a free entry of 4
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.request);
        TInt32 reference = heap.allocate(c.request, 0, GC_CODE_WORDS);
        EXPECT_EQ(entryOf(reference)->size, c.capacity);
        EXPECT_EQ(entryOf(reference)->usedSize, c.request);
        EXPECT_EQ(heap.liveEntryCount(), c.liveAfter);
        EXPECT_EQ(heap.poolCount(), 1);
        heap.free(reference);
    }
}

TEST_F(AllocationTest, AdjacentFreesMergeIntoOneEntry) {
    TInt32 a = heap.allocate(40, 0, GC_CODE_WORDS);
    TInt32 b = heap.allocate(60, 0, GC_CODE_WORDS);
    TInt32 c = heap.allocate(80, 0, GC_CODE_WORDS);
    TInt32 d = heap.allocate(12, 0, GC_CODE_WORDS);  // keeps c from the pool's free tail
    TInt32 e = heap.allocate(12, 0, GC_CODE_WORDS);

    heap.free(a);
    HeapEntry* ab = heap.freeEntry(entryOf(b));
    EXPECT_EQ(ab, entryOf(a)) << "b merges into the free entry in front of it";
    EXPECT_EQ(ab->size, 40 + 60 + 28);
    EXPECT_EQ(ab->gcCode, GC_CODE_FREE);
    EXPECT_EQ(ab->trailer(ab->size), ab->size + 28);

    // c has free neighbours on both sides once d is freed.
    heap.free(d);
    HeapEntry* all = heap.freeEntry(entryOf(c));
    EXPECT_EQ(all, entryOf(a));
    EXPECT_EQ(all->size, 40 + 60 + 80 + 12 + 3 * 28);
    EXPECT_EQ(heap.liveEntryCount(), 1);
    heap.free(e);
    EXPECT_EQ(heap.getMemUsage(nullptr), 80) << "everything merged back into one free entry";
}

class SmallPoolTest : public HeapTest {
protected:
    SmallPoolTest() : HeapTest(1000) {}
};

TEST_F(SmallPoolTest, RequestTakesTheFirstEntryOfALargerClassBeforeSearchingItsOwn) {
    // Free entries of 20 (class 5) and 60 (class 6) bytes between live ones, in a full pool.
    TInt32 small = heap.allocate(20, 0, GC_CODE_WORDS);
    heap.allocate(4, 0, GC_CODE_WORDS);
    TInt32 large = heap.allocate(60, 0, GC_CODE_WORDS);
    heap.allocate(4, 0, GC_CODE_WORDS);
    heap.allocate(1000 - 20 - 4 - 60 - 4 - 4 * 28, 0, GC_CODE_WORDS);
    heap.free(small);
    heap.free(large);
    ASSERT_EQ(heap.poolCount(), 1);

    // 20 bytes fit both; class 6 comes before the exact class 5. The rest of
    // `large` (12 bytes) goes to class 4.
    EXPECT_EQ(heap.allocate(20, 0, GC_CODE_WORDS), large);
    EXPECT_EQ(heap.allocate(20, 0, GC_CODE_WORDS), small) << "then first fit inside the exact class";
    EXPECT_EQ(heap.poolCount(), 1);
    heap.allocate(20, 0, GC_CODE_WORDS);
    EXPECT_EQ(heap.poolCount(), 2) << "nothing left that fits: a new pool";
}

TEST_F(AllocationTest, NativeObjectsLiveAlignedInTheNativeRegion) {
    for (TInt32 bytes : {0, 4, 8, 12, 20, 100}) {
        SCOPED_TRACE(bytes);
        TInt32 plain = heap.allocate(bytes, 0, GC_CODE_WORDS);
        TInt32 native = heap.createObject<Probe>(GC_CODE_NATIVE, &destroyed);
        TInt32 raw = heap.allocate(TInt32(sizeof(Probe)) + bytes, kGcDataObject, GC_CODE_NATIVE);
        EXPECT_TRUE(VmMemory::isWritable(VmWord(plain), 0));
        EXPECT_TRUE(VmMemory::isNative(VmWord(native)));
        EXPECT_FALSE(VmMemory::isWritable(VmWord(native)));
        EXPECT_EQ(VmWord(native) % VMHeap::kObjectAlignment, 0u);
        EXPECT_EQ(VmWord(raw) % VMHeap::kObjectAlignment, 0u);
        new (entryOf(raw)->data()) Probe(&destroyed);
    }
    EXPECT_EQ(heap.poolCount(), 2) << "one pool per region";
}

TEST_F(AllocationTest, InvalidRequestsAreRefusedWithoutTakingAnything) {
    const struct {
        TInt32 bytes, gcData, heapType, code;
    } cases[] = {
        {-4, 0, GC_CODE_WORDS, ErrorHandling::InvalidArgument},
        {4, 1, GC_CODE_WORDS, ErrorHandling::InvalidArgument},
        {4, 0, GC_CODE_FREE, ErrorHandling::InvalidArgument},
        {4, 0, GC_CODE_TERMINATOR, ErrorHandling::InvalidArgument},
        {4, 0, 99, ErrorHandling::InvalidArgument},
        {VMHeap::kLargestEntry + 1, 0, GC_CODE_WORDS, ErrorHandling::Runtime},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_RUNTIME_ERROR(heap.allocate(c.bytes, c.gcData, c.heapType), c.code);
    }
    EXPECT_RUNTIME_ERROR(heap.allocateWords(-1, GC_CODE_WORDS), ErrorHandling::InvalidArgument);
    EXPECT_RUNTIME_ERROR(heap.allocateWords(INT32_MAX, GC_CODE_WORDS), ErrorHandling::Runtime);
    EXPECT_EQ(heap.liveEntryCount(), 0);
    EXPECT_EQ(heap.poolCount(), 1);
}

TEST_F(AllocationTest, MultiEntryFormsAllocateAllOrNothing) {
    VMHeap::EntryPair pair = heap.allocateTwo(12, 0, GC_CODE_CLASS_OBJECT, 4, GC_CODE_POINTER_CELL);
    EXPECT_EQ(entryOf(pair.first)->size, 12);
    EXPECT_EQ(entryOf(pair.second)->gcCode, GC_CODE_POINTER_CELL);
    VMHeap::EntryTriple triple = heap.allocateThree({8, 0, GC_CODE_WORDS}, {4, 0, GC_CODE_POINTER_CELL},
                                                    {TInt32(sizeof(Probe)), kGcDataObject, GC_CODE_NATIVE});
    EXPECT_EQ(entryOf(triple.second)->gcCode, GC_CODE_POINTER_CELL);
    EXPECT_TRUE(VmMemory::isNative(VmWord(triple.third)));
    new (entryOf(triple.third)->data()) Probe(&destroyed);
    EXPECT_EQ(heap.liveEntryCount(), 5);

    // The third request is invalid: the two before it are given back, no destructor runs.
    EXPECT_RUNTIME_ERROR(
        heap.allocateThree({8, 0, GC_CODE_WORDS}, {16, kGcDataObject, GC_CODE_NATIVE}, {4, 0, GC_CODE_FREE}),
        ErrorHandling::InvalidArgument);
    EXPECT_EQ(heap.liveEntryCount(), 5);
    EXPECT_EQ(destroyed, 0);
}

TEST_F(AllocationTest, StringFormPutsTheObjectInItsPointerCell) {
    OString text("hello");
    VMHeap::ObjectInCell s = heap.allocateString(text);
    EXPECT_EQ(entryOf(s.cell)->gcCode, GC_CODE_POINTER_CELL);
    EXPECT_EQ(entryOf(s.cell)->size, 4);
    EXPECT_EQ(wordsOf(s.cell)[0], s.object);
    EXPECT_EQ(entryOf(s.object)->gcCode, GC_CODE_STRING);
    EXPECT_EQ(entryOf(s.object)->gcData, kGcDataObject);
    OString* object = heap.object<OString>(s.object, GC_CODE_STRING);
    EXPECT_TRUE(object->equals("hello"));
    EXPECT_TRUE(object->sharesBlockWith(text));
    EXPECT_EQ(heap.object<OString>(heap.allocateString().object, GC_CODE_STRING)->length(), 0);
    // The typed lookup refuses other types and plain entries.
    EXPECT_RUNTIME_ERROR(heap.object<OString>(s.object, GC_CODE_NATIVE), ErrorHandling::Runtime);
    EXPECT_RUNTIME_ERROR(heap.object<OString>(s.cell, GC_CODE_POINTER_CELL), ErrorHandling::Runtime);
    EXPECT_RUNTIME_ERROR(heap.object<OString>(0, GC_CODE_STRING), ErrorHandling::NullPointer);
}

// An object whose destructor looks itself up, as a destructor may look up
// what it refers to.
struct SelfLookup : GCObject {
    SelfLookup(VMHeap& heap, bool* refused) : heap(heap), refused(refused) {}
    ~SelfLookup() override {
        try {
            heap.object<SelfLookup>(self, GC_CODE_NATIVE);
        } catch (const ErrorHandlingException&) {
            *refused = true;
        }
    }
    VMHeap& heap;
    bool* refused;
    TInt32 self = 0;
};
struct Other : GCObject {
    TInt32 words[4] = {};
};

// Lookups of native objects are remembered between calls: however an object
// ends, later lookups must refuse it, and a new object in its place is found
// as what it is.
TEST_F(AllocationTest, EndedObjectsAreRefusedByLaterLookups) {
    const struct {
        const char* name;
        void (*end)(VMHeap& heap, TInt32 object);
    } cases[] = {
        {"freed", [](VMHeap& heap, TInt32 object) { heap.free(object); }},
        {"collected", [](VMHeap& heap, TInt32) { heap.collect(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool refused = false;
        const TInt32 object = heap.createObject<SelfLookup>(GC_CODE_NATIVE, heap, &refused);
        SelfLookup* self = heap.object<SelfLookup>(object, GC_CODE_NATIVE);
        self->self = object;
        EXPECT_EQ(heap.object<SelfLookup>(object, GC_CODE_NATIVE), self);
        c.end(heap, object);
        EXPECT_TRUE(refused) << "looked up by its own destructor";
        EXPECT_RUNTIME_ERROR(heap.object<SelfLookup>(object, GC_CODE_NATIVE), ErrorHandling::Runtime);
        EXPECT_FALSE(isLive(object));

        const TInt32 other = heap.createObject<Other>(GC_CODE_NATIVE);
        ASSERT_EQ(other, object) << "the new object takes the old one's place";
        EXPECT_RUNTIME_ERROR(heap.object<SelfLookup>(other, GC_CODE_NATIVE), ErrorHandling::Runtime);
        EXPECT_RUNTIME_ERROR(heap.object<Other>(other, GC_CODE_BITMAP), ErrorHandling::Runtime);
        EXPECT_EQ(heap.object<Other>(other, GC_CODE_NATIVE)->words[0], 0);
        heap.free(other);
    }
}

// Lookups of pointer cells are remembered too: a cell freed on its own, or
// swept, is refused afterwards, also when the space it was in has been merged
// with its neighbours and handed out again.
TEST_F(AllocationTest, EndedCellsAreRefusedByLaterLookups) {
    const struct {
        const char* name;
        void (*end)(VMHeap& heap, TInt32 cell);
    } cases[] = {
        {"freed", [](VMHeap& heap, TInt32 cell) { heap.free(cell); }},
        {"collected", [](VMHeap& heap, TInt32) { heap.collect(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TInt32 before = heap.allocateWords(1, GC_CODE_WORDS);
        const VMHeap::ObjectInCell s = heap.allocateString(OString("text"));
        const TInt32 after = heap.allocateWords(1, GC_CODE_WORDS);
        EXPECT_EQ(heap.liveCell(s.cell), entryOf(s.cell));
        EXPECT_EQ(heap.liveCell(s.cell), entryOf(s.cell));
        c.end(heap, s.cell);
        EXPECT_FALSE(isLive(s.cell));
        EXPECT_RUNTIME_ERROR(heap.liveCell(s.cell), ErrorHandling::Runtime);
        // Merged with both neighbours, then taken by a larger entry that
        // covers the cell's old place without starting there.
        if (isLive(before)) heap.free(before);
        if (isLive(after)) heap.free(after);
        const TInt32 larger = heap.allocateWords(12, GC_CODE_WORDS);
        EXPECT_RUNTIME_ERROR(heap.liveCell(s.cell), ErrorHandling::Runtime);
        heap.free(larger);
    }
}

TEST_F(AllocationTest, TypedLookupTakesTheExactTypeABaseAndRefusesAnother) {
    const TInt32 array = heap.createObject<TestArray>(GC_CODE_NATIVE, heap);
    GCObject* stored = reinterpret_cast<GCObject*>(entryOf(array)->data());
    EXPECT_EQ(static_cast<GCObject*>(heap.object<TestArray>(array, GC_CODE_NATIVE)), stored);
    EXPECT_EQ(static_cast<GCObject*>(heap.object<GCArray>(array, GC_CODE_NATIVE)), stored) << "through a base class";
    EXPECT_RUNTIME_ERROR(heap.object<Probe>(array, GC_CODE_NATIVE), ErrorHandling::Runtime);
}

struct Failing : GCObject {
    explicit Failing(int* destroyed) : destroyed(destroyed) { ErrorHandling::throwError(ErrorHandling::IO); }
    ~Failing() override { ++*destroyed; }
    int* destroyed;
};

TEST_F(AllocationTest, ObjectWhoseConstructorThrowsLeavesNoEntry) {
    int destroyed = 0;
    EXPECT_RUNTIME_ERROR(heap.createObject<Failing>(GC_CODE_NATIVE, &destroyed), ErrorHandling::IO);
    EXPECT_RUNTIME_ERROR(heap.createObjectInCell<Failing>(GC_CODE_NATIVE, &destroyed), ErrorHandling::IO);
    EXPECT_EQ(heap.liveEntryCount(), 0);
    EXPECT_EQ(destroyed, 0);
}

TEST(HeapLifetime, DestroyedHeapsGiveTheirPoolsBack) {
    ClassTables tables;
    {  // the first native objects of the process may create the VM memory's slabs
        VMHeap warmUp(nullptr, tables.referenceOffsets, tables.arrayOffsets, tables.arrayFlags);
        warmUp.allocateString(OString("x"));
    }
    TUint64 before = VmMemory::statistics().blocksInUse;
    for (int i = 0; i < 50; ++i) {
        VMHeap heap(nullptr, tables.referenceOffsets, tables.arrayOffsets, tables.arrayFlags);
        heap.allocate(200000, 0, GC_CODE_WORDS);
        heap.allocateString(OString("abc"));
    }
    EXPECT_EQ(VmMemory::statistics().blocksInUse, before);
}

}  // namespace
