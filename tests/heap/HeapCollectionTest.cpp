// Roots, marking by heap type, sweep, destructors and the machine's entry points.
#include <gmock/gmock.h>

#include "HeapTestSupport.h"

namespace {

using CollectionTest = HeapTest;

TEST_F(CollectionTest, UnreachableCycleIsFreedAndARootedCellKeepsItsTarget) {
    // Nodes a and b point at each other, but no root reaches either of them, so the cycle alone
    // must not keep them alive.
    TInt32 node = tables.add({1});  // word 1 refers to the next node
    TInt32 a = newObject(node, 2);
    TInt32 b = newObject(node, 2);
    wordsOf(a)[1] = b;
    wordsOf(b)[1] = a;
    TInt32 kept = newObject(node, 2);
    // The cell is the only path from a root to kept, so kept survives only if marking follows the
    // cell's word.
    TInt32 cell = newCell(kept);
    heap.addRoot(cell);

    heap.collect();
    EXPECT_FALSE(isLive(a));
    EXPECT_FALSE(isLive(b));
    EXPECT_TRUE(isLive(cell));
    EXPECT_TRUE(isLive(kept));
    // Exactly the cell and kept survive; the cycle a/b is swept even though each of its entries is
    // still referenced.
    EXPECT_EQ(heap.liveEntryCount(), 2);
    EXPECT_FALSE(heap.isMarked(kept)) << "a collection leaves no marks behind";
    // Checks the raw header word as well as isMarked, so a mark left in the header would be caught
    // even if isMarked hid it.
    EXPECT_EQ(entryOf(kept)->mark, 0);
}

// Roots are counted per registration, not kept as a set, so each addRoot needs its own removeRoot.
TEST_F(CollectionTest, RootAddedTwiceNeedsTwoRemovals) {
    TInt32 x = heap.allocateWords(1, GC_CODE_WORDS);
    heap.addRoot(x);
    heap.addRoot(x);
    // One of the two registrations is still there, so x must survive the next collection.
    heap.removeRoot(x);
    heap.collect();
    EXPECT_TRUE(isLive(x));
    heap.removeRoot(x);
    heap.collect();
    EXPECT_FALSE(isLive(x));

    // A removal with no registration left is not thrown: it writes the message to stderr and
    // leaves the count at zero.
    testing::internal::CaptureStderr();
    heap.removeRoot(x);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Removing non-existing root: " + std::to_string(x));
    EXPECT_EQ(heap.rootCount(), 0);
}

// Freeing an entry drops every registration of it (two for x here) and leaves the roots of other
// entries alone, so one root, y's, remains.
TEST_F(CollectionTest, FreeingARootedEntryDropsItsRoots) {
    TInt32 y = heap.allocateWords(1, GC_CODE_WORDS);
    TInt32 x = heap.allocateWords(1, GC_CODE_WORDS);  // next to the pool's free tail
    heap.addRoot(x);
    heap.addRoot(y);
    heap.addRoot(x);
    heap.free(x);
    EXPECT_EQ(heap.rootCount(), 1);
    // The allocator takes the freed space again at the same reference, so a registration left
    // behind by x would wrongly keep the new entry alive.
    TInt32 reuse = heap.allocateWords(1, GC_CODE_WORDS);
    ASSERT_EQ(reuse, x) << "the freed space is taken again";
    heap.collect();
    EXPECT_FALSE(isLive(reuse)) << "the new entry does not inherit the old one's roots";
    EXPECT_TRUE(isLive(y));
}

// The new entry is registered once and removed once, so it reaches zero roots only if x's two old
// registrations were dropped by free.
TEST_F(CollectionTest, RootsOfAFreedEntryDoNotCarryOverToItsSuccessor) {
    TInt32 x = heap.allocateWords(1, GC_CODE_WORDS);
    heap.addRoot(x);
    heap.addRoot(x);
    heap.free(x);
    TInt32 reuse = heap.allocateWords(1, GC_CODE_WORDS);
    ASSERT_EQ(reuse, x);
    heap.addRoot(reuse);
    heap.removeRoot(reuse);
    EXPECT_EQ(heap.rootCount(), 0);
    heap.collect();
    EXPECT_FALSE(isLive(reuse)) << "one registration, one removal";
}

// Three kinds of pool: plain's ordinary pool, a pool for the one large entry, and the pool a
// string goes into; poolCount of 3 confirms the split.
TEST_F(CollectionTest, RootsAreFoundInEveryPoolAndOnlyTheirOwnEntriesRemoveThem) {
    TInt32 plain = heap.allocateWords(2, GC_CODE_WORDS);
    TInt32 big = heap.allocateWords(VMHeap::kDefaultPoolSize / 4 + 1, GC_CODE_WORDS);  // a pool of its own
    TInt32 text = heap.allocateString(OString("kept")).object;                        // a native pool
    ASSERT_EQ(heap.poolCount(), 3);
    for (TInt32 r : {plain, big, text}) heap.addRoot(r);

    // Words that are not the reference of a rooted entry leave the roots alone.
    TInt32 unrooted = heap.allocateWords(1, GC_CODE_WORDS);
    testing::internal::CaptureStderr();
    // plain + 4 points inside plain's data, and unrooted is a real entry with no root; removal
    // matches only an exact rooted reference, so each prints one error and the count stays at 3.
    heap.removeRoot(plain + 4);
    heap.removeRoot(unrooted);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Removing non-existing root: " + std::to_string(plain + 4) +
                                                          "Error: Removing non-existing root: " +
                                                          std::to_string(unrooted));
    EXPECT_EQ(heap.rootCount(), 3);

    heap.collect();
    for (TInt32 r : {plain, big, text}) EXPECT_TRUE(isLive(r)) << r;
    for (TInt32 r : {plain, big, text}) heap.removeRoot(r);
    heap.collect();
    for (TInt32 r : {plain, big, text}) EXPECT_FALSE(isLive(r)) << r;
}

// Six thousand entries of 1 to 5 words, rooted when i is a multiple of 7 or 11; for example i = 0
// is kept, i = 1 to 6 form a run of six garbage entries, and i = 7 is kept again.
TEST_F(CollectionTest, SweepFreesRunsOfGarbageBetweenSurvivors) {
    // Survivors and garbage interleaved in runs of different lengths, across
    // more than one pool: every run becomes one free entry.
    Vec<TInt32> kept;
    TInt32 garbage = 0;
    for (int i = 0; i < 6000; ++i) {
        TInt32 reference = heap.allocateWords(1 + i % 5, GC_CODE_WORDS);
        if (i % 7 == 0 || i % 11 == 0) {
            heap.addRoot(reference);
            kept.append(reference);
        } else {
            ++garbage;
        }
    }
    ASSERT_GT(heap.poolCount(), 1);
    heap.collect();
    // Only the rooted entries survive, so the live count equals the number kept.
    EXPECT_EQ(heap.liveEntryCount(), kept.size());
    for (TInt32 reference : kept) ASSERT_TRUE(isLive(reference));
    for (TInt32 reference : kept) heap.removeRoot(reference);
    heap.collect();
    EXPECT_EQ(heap.liveEntryCount(), 0);
    // With everything unrooted and swept, each remaining pool reports the 80 bytes of an empty
    // pool; the garbage count is only shown in the failure message.
    EXPECT_EQ(heap.getMemUsage(nullptr), 80 * heap.poolCount()) << garbage << " garbage entries";
}

// Each node points at the one made before it, so the chain is a million entries deep; marking
// pushes children onto a stack (see markChildren's markStack) and must reach every one.
TEST_F(CollectionTest, MillionObjectChainIsMarkedWithoutDeepRecursion) {
    TInt32 node = tables.add({1});
    const TInt32 count = 1000000;
    TInt32 head = 0;
    for (TInt32 i = 0; i < count; ++i) {
        TInt32 object = newObject(node, 2);
        // Word 1 is the node's only reference word in its class table, so it links to the previous
        // head (0 for the first node).
        wordsOf(object)[1] = head;
        head = object;
    }
    heap.addRoot(head);
    heap.collect();
    EXPECT_EQ(heap.liveEntryCount(), count);
    heap.removeRoot(head);
    heap.collect();
    EXPECT_EQ(heap.liveEntryCount(), 0);
    // With nothing live every pool is one free entry between its sentinels.
    EXPECT_EQ(heap.getMemUsage(nullptr), 80 * heap.poolCount());
}

// 4096 leaves halved level by level down to one root give 8191 tree nodes, with unreferenced word
// entries allocated between them.
TEST_F(CollectionTest, BranchingGraphIsMarkedWholeAndOnlyIt) {
    // A binary tree across several pools, with garbage allocated between its
    // nodes, and a native object with many children: marking holds several
    // references waiting at once, and none may be lost or marked twice.
    TInt32 node = tables.add({1, 2});
    Vec<TInt32> level;
    TInt32 nodes = 0;
    for (int i = 0; i < 4096; ++i) {
        level.append(newObject(node, 3));
        heap.allocateWords(2, GC_CODE_WORDS);
        ++nodes;
    }
    while (level.size() > 1) {
        Vec<TInt32> parents;
        // The level size is a power of two until it reaches 1, so level[i + 1] always exists.
        for (TInt32 i = 0; i < level.size(); i += 2) {
            TInt32 parent = newObject(node, 3);
            heap.allocateWords(1, GC_CODE_WORDS);
            wordsOf(parent)[1] = level[i];
            wordsOf(parent)[2] = level[i + 1];
            parents.append(parent);
            ++nodes;
        }
        level = parents;
    }
    int destructions = 0;
    TInt32 a = newObject(node, 3), b = newObject(node, 3), c = newObject(node, 3);
    // The probe's list holds a 0 and repeats a, b and c several times: marking must skip the zero
    // and count each entry once.
    TInt32 probe = heap.createObject<Probe>(GC_CODE_NATIVE, &destructions,
                                            std::initializer_list<TInt32>{a, 0, b, a, c, a, b, c, a, b, c, level[0]});
    ASSERT_GT(heap.poolCount(), 1);
    heap.addRoot(probe);
    heap.collect();
    // The tree nodes plus a, b, c and the probe itself; the interleaved word entries are not
    // reachable and are swept.
    EXPECT_EQ(heap.liveEntryCount(), nodes + 4);
    EXPECT_TRUE(isLive(a) && isLive(b) && isLive(c));
    EXPECT_EQ(destructions, 0);
    heap.removeRoot(probe);
    heap.collect();
    EXPECT_EQ(heap.liveEntryCount(), 0);
    // The probe's destructor runs once, only after it is no longer rooted.
    EXPECT_EQ(destructions, 1);
}

TEST_F(CollectionTest, EachHeapTypeKeepsWhatItRefersTo) {
    TInt32 plain = tables.add({});
    auto target = [&] { return newObject(plain, 1); };

    // Class object: reference words and array variables by their flags.
    TInt32 holderClass = tables.add({1, 2}, {{3, true}, {5, false}});
    TInt32 object = newObject(holderClass, 7);
    TInt32 field1 = target(), field2 = target();
    wordsOf(object)[1] = field1;
    wordsOf(object)[2] = field2;
    TInt32 refArray = heap.createObject<TestArray>(GC_CODE_NATIVE, heap);
    TInt32 element = target();
    heap.object<TestArray>(refArray, GC_CODE_NATIVE)->append(element);
    // A zero element is skipped rather than followed.
    heap.object<TestArray>(refArray, GC_CODE_NATIVE)->append(0);
    wordsOf(object)[3] = refArray;
    TInt32 wordArray = heap.createObject<TestArray>(GC_CODE_NATIVE, heap);
    TInt32 notAReference = target();
    heap.object<TestArray>(wordArray, GC_CODE_NATIVE)->append(notAReference);
    // This array's flag is false, so notAReference is swept although the array itself is kept.
    wordsOf(object)[5] = wordArray;

    // Array holders: 7 marks the elements, 6 only the array and its storage.
    TInt32 holder7 = heap.allocateWords(2, GC_CODE_OBJECT_ARRAY_HOLDER);
    TInt32 array7 = heap.createObject<TestArray>(GC_CODE_NATIVE, heap);
    TInt32 element7 = target();
    heap.object<TestArray>(array7, GC_CODE_NATIVE)->append(element7);
    wordsOf(holder7)[0] = array7;
    TInt32 holder6 = heap.allocateWords(2, GC_CODE_ARRAY_HOLDER);
    TInt32 array6 = heap.createObject<TestArray>(GC_CODE_NATIVE, heap);
    TInt32 element6 = target();
    heap.object<TestArray>(array6, GC_CODE_NATIVE)->append(element6);
    wordsOf(holder6)[0] = array6;

    // Bitmap handles: kind 1 refers through word 1, kind 2 through words 1 and 2.
    TInt32 handle1 = heap.allocateWords(3, GC_CODE_BITMAP_HANDLE);
    TInt32 container1 = target(), ignored1 = target();
    wordsOf(handle1)[0] = 1;
    wordsOf(handle1)[1] = container1;
    // Word 2 of a kind 1 handle is not followed, so ignored1 is swept.
    wordsOf(handle1)[2] = ignored1;
    TInt32 handle2 = heap.allocateWords(3, GC_CODE_BITMAP_HANDLE);
    TInt32 bitmap2 = target();
    wordsOf(handle2)[0] = 2;
    wordsOf(handle2)[2] = bitmap2;

    // A native object reports its own references; a plain word entry none.
    TInt32 child = target();
    TInt32 probe = heap.createObject<Probe>(GC_CODE_NATIVE, &destroyed, std::initializer_list<TInt32>{child});
    TInt32 words = heap.allocateWords(1, GC_CODE_WORDS);
    TInt32 wordTarget = target();
    // A plain word entry is never scanned, so wordTarget is swept even though its reference sits
    // in a rooted entry.
    wordsOf(words)[0] = wordTarget;

    for (TInt32 root : {object, holder7, holder6, handle1, handle2, probe, words}) heap.addRoot(root);
    heap.collect();

    for (TInt32 kept :
         {field1, field2, refArray, element, wordArray, array7, element7, array6, container1, bitmap2, child}) {
        EXPECT_TRUE(isLive(kept)) << kept;
    }
    for (TInt32 gone : {notAReference, element6, ignored1, wordTarget}) EXPECT_FALSE(isLive(gone)) << gone;
    // Each array's element block is a heap entry of its own and is kept alive through the array.
    for (TInt32 array : {refArray, wordArray, array7, array6})
        EXPECT_TRUE(isLive(heap.object<TestArray>(array, GC_CODE_NATIVE)->elementBlock())) << "element block";
    // The fixture's destroyed counter stays at zero because the probe is rooted.
    EXPECT_EQ(destroyed, 0);
}

TEST_F(CollectionTest, MarkingErrorsAreReportedAndLeaveNoMarks) {
    TInt32 plain = tables.add({1});
    TInt32 first = heap.allocateWords(1, GC_CODE_WORDS);  // the first entry of the fresh pool
    // The pool's start sentinel sits 28 bytes below the first entry's reference.
    TInt32 startSentinel = first - 28;
    TInt32 freed = heap.allocateWords(1, GC_CODE_WORDS);
    heap.allocateWords(1, GC_CODE_WORDS);
    // The entry allocated after freed keeps it from merging into the pool's free tail, so freed
    // stays a separate free entry.
    heap.free(freed);

    TInt32 badClass = heap.allocateWords(1, GC_CODE_CLASS_OBJECT);
    // 7 is not a class in the tables.
    wordsOf(badClass)[0] = 7;
    TInt32 shortObject = heap.allocateWords(1, GC_CODE_CLASS_OBJECT);  // its class has a field in word 1
    wordsOf(shortObject)[0] = plain;
    TInt32 negative = heap.createObject<TestArray>(GC_CODE_NATIVE, heap);
    // A negative element count must be refused with IndexOutOfBounds.
    heap.object<TestArray>(negative, GC_CODE_NATIVE)->forceCount(-1);
    TInt32 negativeHolder = heap.allocateWords(2, GC_CODE_ARRAY_HOLDER);
    wordsOf(negativeHolder)[0] = negative;
    TInt32 notAnArray = heap.allocateWords(2, GC_CODE_ARRAY_HOLDER);
    // first is a word entry, not a native array.
    wordsOf(notAnArray)[0] = first;
    TInt32 badHandle = heap.allocateWords(3, GC_CODE_BITMAP_HANDLE);
    wordsOf(badHandle)[0] = 3;
    // The array variable's offset INT32_MAX lies far past the 4-word object.
    TInt32 farArray = newObject(tables.add({}, {{INT32_MAX, false}}), 4);

    const struct {
        const char* what;
        TInt32 reference;
        TInt32 code;
    } cases[] = {
        {"free entry", freed, ErrorHandling::VM},
        {"sentinel", startSentinel, ErrorHandling::VM},
        {"class outside the tables", badClass, ErrorHandling::InvalidArgument},
        {"field outside the object", shortObject, ErrorHandling::Runtime},
        {"array variable past the object", farArray, ErrorHandling::Runtime},
        {"negative element count", negativeHolder, ErrorHandling::IndexOutOfBounds},
        {"array variable without an array", notAnArray, ErrorHandling::VM},
        {"bitmap handle of kind 3", badHandle, ErrorHandling::VM},
        {"inside an entry", first + 4, ErrorHandling::Runtime},
        {"outside every pool", 0x7FFFFF00, ErrorHandling::Runtime},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        // A cell marked first, then the bad reference behind it: the cell's mark must be undone.
        TInt32 cell = newCell(c.reference);
        // The cell is marked before its bad target is reached, so the error must also take back
        // the cell's mark.
        EXPECT_RUNTIME_ERROR(heap.markReference(cell), c.code);
        EXPECT_FALSE(heap.isMarked(cell));
        EXPECT_EQ(entryOf(cell)->mark, 0);
        heap.addRoot(cell);
        TInt32 live = heap.liveEntryCount();
        // collect fails with the same code as the direct call, and since marking failed, no sweep
        // follows and the live count is unchanged.
        EXPECT_RUNTIME_ERROR(heap.collect(), c.code);
        EXPECT_EQ(heap.liveEntryCount(), live) << "nothing is swept after a failed marking";
        heap.removeRoot(cell);
        // The cell is unrooted and freed so the next case starts from the same heap.
        heap.free(cell);
    }
    // Nothing was swept by the failed collections, and the heap still collects.
    EXPECT_TRUE(isLive(first));
    // None of the case entries were rooted, so a clean collection frees them all, first included.
    heap.collect();
    EXPECT_EQ(heap.liveEntryCount(), 0);
}

TEST_F(CollectionTest, NativeDestructorsRunExactlyOnce) {
    int swept = 0, freed = 0, atEnd = 0;
    TInt32 unreachable = heap.createObject<Probe>(GC_CODE_NATIVE, &swept);
    heap.allocateString(OString("garbage"));
    TInt32 explicitlyFreed = heap.createObject<Probe>(GC_CODE_NATIVE, &freed);
    {
        ClassTables otherTables;
        // A second heap with its own tables and no machine, destroyed at the end of the block.
        VMHeap other(nullptr, otherTables.referenceOffsets, otherTables.arrayOffsets, otherTables.arrayFlags);
        other.addRoot(other.createObject<Probe>(GC_CODE_NATIVE, &atEnd));
        other.createObject<Probe>(GC_CODE_NATIVE, &atEnd);
        // Only the unrooted probe is destroyed here; the rooted one lives until the heap itself
        // goes.
        other.collect();
        EXPECT_EQ(atEnd, 1);
    }
    EXPECT_EQ(atEnd, 2) << "a heap destroys its live objects when it goes";

    heap.free(explicitlyFreed);
    EXPECT_EQ(freed, 1);
    // A second free of the same reference is refused, and its destructor does not run again.
    EXPECT_RUNTIME_ERROR(heap.free(explicitlyFreed), ErrorHandling::Runtime);
    heap.collect();
    // Two collections in a row: the unreachable probe's destructor must run in the first only.
    heap.collect();
    EXPECT_EQ(swept, 1);
    EXPECT_EQ(freed, 1);
    EXPECT_FALSE(isLive(unreachable));
    EXPECT_EQ(heap.liveEntryCount(), 0);
}

// A native object whose destructor frees another entry it owns.
class Owner : public GCObject {
public:
    Owner(VMHeap& heap, int* destroyed) : mHeap(heap), mDestroyed(destroyed) {}
    // Frees the owned entry from inside the sweep that is destroying this owner; in the test both
    // are garbage of the same collection, and the counts show each destructor still runs once.
    ~Owner() override {
        mHeap.free(mOwned);
        ++*mDestroyed;
    }
    void own(TInt32 owned) { mOwned = owned; }
    // Pushes the owned entry onto the marker's stack instead of marking it directly.
    void markChildren(Vec<TInt32>& markStack) override { markStack.append(mOwned); }

private:
    VMHeap& mHeap;
    int* mDestroyed;
    // Zero until own() is called.
    TInt32 mOwned = 0;
};

TEST_F(CollectionTest, DestructorsMayFreeWhatTheirObjectsOwn) {
    int destroyed = 0;
    // Owned objects before and after their owners in the pool, and arrays with storage.
    for (int i = 0; i < 10; ++i) {
        TInt32 ownedBefore = heap.createObject<Probe>(GC_CODE_NATIVE, &destroyed);
        TInt32 owner1 = heap.createObject<Owner>(GC_CODE_NATIVE, heap, &destroyed);
        TInt32 owner2 = heap.createObject<Owner>(GC_CODE_NATIVE, heap, &destroyed);
        TInt32 ownedAfter = heap.createObject<Probe>(GC_CODE_NATIVE, &destroyed);
        heap.object<Owner>(owner1, GC_CODE_NATIVE)->own(ownedBefore);
        heap.object<Owner>(owner2, GC_CODE_NATIVE)->own(ownedAfter);
        TInt32 array = heap.createObject<TestArray>(GC_CODE_NATIVE, heap);
        for (TInt32 v = 0; v < 100; ++v) heap.object<TestArray>(array, GC_CODE_NATIVE)->append(v);
    }
    // Each round makes six entries: two probes, two owners, the array and its element block.
    EXPECT_EQ(heap.liveEntryCount(), 10 * 6);
    heap.collect();
    EXPECT_EQ(heap.liveEntryCount(), 0);
    // Only the probes and owners count into destroyed; the array's destructor does not touch it.
    EXPECT_EQ(destroyed, 10 * 4);
}

// A native object whose destructor asks for a collection.
class Collecting : public GCObject {
public:
    Collecting(VMHeap& heap, int* destroyed) : mHeap(heap), mDestroyed(destroyed) {}
    // Asks for a collection while the sweep that destroys this object is running.
    ~Collecting() override {
        mHeap.collect();
        ++*mDestroyed;
    }

private:
    VMHeap& mHeap;
    int* mDestroyed;
};

TEST_F(CollectionTest, CollectionAskedForDuringTheSweepIsTheRunningOne) {
    int destroyed = 0;
    for (int i = 0; i < 3; ++i) {
        heap.createObject<Collecting>(GC_CODE_NATIVE, heap, &destroyed);
        // Plain word garbage between the Collecting objects, so the sweep meets each one among
        // other garbage.
        heap.allocateWords(2, GC_CODE_WORDS);
    }
    heap.collect();
    // Each destructor ran once and the nested requests left no entry behind, so the running
    // collection absorbed them.
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(heap.liveEntryCount(), 0);
}

TEST_F(CollectionTest, MachineMarksBeforeCollectingAndFindsEntriesByAddress) {
    TInt32 plain = tables.add({});
    TInt32 onStack = newObject(plain, 4);
    TInt32 interior = newObject(plain, 4);
    TInt32 unmarked = newObject(plain, 4);
    TInt32 freed = newObject(plain, 4);
    // Keeps freed from merging into the pool's free tail.
    newObject(plain, 1);
    heap.free(freed);

    // What a stack scan does: exact references and conservative words.
    heap.markReference(onStack);
    EXPECT_TRUE(heap.isMarked(onStack));
    // interior + 8 is inside the 4-word data, and the conservative scan subtracts 24 to reach it.
    EXPECT_TRUE(heap.markConservatively(interior + 24 + 8)) << "word - 24 lies inside the entry";
    EXPECT_FALSE(heap.markConservatively(freed + 24)) << "free entries are not marked";
    EXPECT_FALSE(heap.markConservatively(12345));
    // Marks made before collect are kept: onStack and interior survive with no root, and unmarked
    // does not.
    heap.collect();
    EXPECT_TRUE(isLive(onStack));
    EXPECT_TRUE(isLive(interior));
    EXPECT_FALSE(isLive(unmarked));

    HeapEntry* entry = entryOf(onStack);
    // From the header start at onStack - 24 through the 16 data bytes and the trailer word at
    // onStack + 16 to + 19, every address maps to onStack's entry.
    for (TInt32 address : {onStack - 24, onStack, onStack + 15, onStack + 16 + 3})
        EXPECT_EQ(heap.belongsToPools(address), entry) << address - onStack;
    EXPECT_EQ(heap.belongsToPools(onStack + 16 + 4), entryOf(interior)) << "the next header";
    // onStack is the first entry of the fresh pool, so 28 bytes below it is the start sentinel.
    EXPECT_EQ(heap.belongsToPools(onStack - 28)->gcCode, GC_CODE_TERMINATOR);
    EXPECT_EQ(heap.belongsToPools(4), nullptr);
}

struct Machine : InterfaceForCallingGc {
    MOCK_METHOD(void, collectGarbage, (), (override));
};

TEST(HeapCollector, FullCollectionGoesThroughTheMachine) {
    ClassTables tables;
    // StrictMock fails the test on any call not expected, so collectFull must call collectGarbage
    // exactly once and nothing else.
    testing::StrictMock<Machine> machine;
    VMHeap heap(&machine, tables.referenceOffsets, tables.arrayOffsets, tables.arrayFlags);
    EXPECT_CALL(machine, collectGarbage()).Times(1);
    heap.collectFull();
}

}  // namespace
