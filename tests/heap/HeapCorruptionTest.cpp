// Bytecode may write anywhere in the data region, headers included, and hand
// the heap any word as a reference. The heap must refuse (Runtime), never
// follow what it cannot confirm.
#include <cstring>
#include <functional>
#include <random>

#include "HeapTestSupport.h"

namespace {

using CorruptionTest = HeapTest;

// Each scribble on x's header must be refused with Runtime by free, getMemUsage, collect and
// markReference alike, and restoring the header must bring the heap back.
TEST_F(CorruptionTest, OverwrittenHeaderIsRefusedByFreeAndByEveryWalk) {
    TInt32 before = heap.allocateWords(2, GC_CODE_WORDS);
    TInt32 x = heap.allocateWords(3, GC_CODE_WORDS);
    TInt32 after = heap.allocateWords(2, GC_CODE_WORDS);
    heap.addRoot(before);
    heap.addRoot(after);
    HeapEntry* he = entryOf(x);
    // after holds 2 words (8 bytes), so after + 8 + 28 is the reference of the free tail behind
    // it; one case copies its free-list position into x.
    TInt32 freePosition = entryOf(after + 8 + 28)->freeHeapEntryIterator;  // the pool's free tail

    const struct {
        const char* what;
        std::function<void()> scribble;
    } cases[] = {
        {"capacity grown", [&] { he->size += 4; }},
        {"capacity leaving the pool", [&] { he->size = 0x7FFFFFF0; }},
        {"negative capacity", [&] { he->size = -4; }},
        {"capacity shrunk, with a matching trailer",
         [&] {
             he->size -= 4;
             // Header and trailer agree with each other here, so a check of the trailer alone
             // would pass.
             he->trailer(he->size) = he->size + 28;
         }},
        {"trailer", [&] { he->trailer(he->size) = 0; }},
        {"used size above capacity", [&] { he->usedSize = he->size + 4; }},
        {"type says free", [&] { he->gcCode = GC_CODE_FREE; }},
        {"type says sentinel", [&] { he->gcCode = GC_CODE_TERMINATOR; }},
        {"unknown type", [&] { he->gcCode = 40; }},
        {"claims to hold a native object", [&] { he->gcData = kGcDataObject; }},
        {"free-list position of the free tail", [&] { he->freeHeapEntryIterator = freePosition; }},
    };
    // The trailer lies past the header, so it is saved separately.
    HeapEntry saved;
    std::memcpy(&saved, he, sizeof saved);
    TInt32 savedTrailer = he->trailer(he->size);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.scribble();
        EXPECT_RUNTIME_ERROR(heap.free(x), ErrorHandling::Runtime);
        EXPECT_RUNTIME_ERROR(heap.getMemUsage(nullptr), ErrorHandling::Runtime);
        EXPECT_RUNTIME_ERROR(heap.collect(), ErrorHandling::Runtime);
        EXPECT_RUNTIME_ERROR(heap.markReference(x), ErrorHandling::Runtime);
        // Put the header back: the refusals changed nothing.
        std::memcpy(he, &saved, sizeof saved);
        he->trailer(he->size) = savedTrailer;
        // 80 for the empty pool, plus the 8, 12 and 8 data bytes of before, x and after, plus 28
        // per entry: 80 + 28 + 84 = 192.
        EXPECT_EQ(heap.getMemUsage(nullptr), 80 + 8 + 12 + 8 + 3 * 28);
    }
    heap.free(x);
    heap.collect();
    // The header is whole again, so x frees normally and the two rooted entries remain.
    EXPECT_EQ(heap.liveEntryCount(), 2);
}

TEST_F(CorruptionTest, SweepStoppedInsideARunOfGarbageLeavesTheHeapWhole) {
    // The sweep joins garbage entries in a row into one free entry; a refused
    // header in the middle of such a run must leave what was joined so far a
    // proper free entry, and the run behind it for the next sweep.
    TInt32 before = heap.allocateWords(2, GC_CODE_WORDS);
    Vec<TInt32> garbage;
    for (int i = 0; i < 6; ++i) garbage.append(heap.allocateWords(1 + i, GC_CODE_WORDS));
    TInt32 after = heap.allocateWords(2, GC_CODE_WORDS);
    heap.addRoot(before);
    heap.addRoot(after);
    // garbage[3] sits in the middle of the six-entry garbage run; type 40 is refused by the sweep
    // when it reaches it.
    HeapEntry* he = entryOf(garbage[3]);
    const TInt32 savedType = he->gcCode;
    he->gcCode = 40;
    EXPECT_RUNTIME_ERROR(heap.collect(), ErrorHandling::Runtime);
    he->gcCode = savedType;
    // The heap's own count of memory in use agrees with a full walk, so no entry was left half
    // joined.
    EXPECT_EQ(heap.memoryInUse(), heap.getMemUsage(nullptr)) << "the walk finds every entry whole";
    EXPECT_FALSE(isLive(garbage[0]));
    // garbage[0] was joined before the refusal, while garbage[3] and the run behind it were left
    // for the next sweep.
    EXPECT_TRUE(isLive(garbage[3]));
    heap.collect();
    EXPECT_EQ(heap.liveEntryCount(), 2);
    // Two 2-word survivors with 28 bytes each, plus 28 for the single free entry between them: 80
    // + 72 + 28 = 180.
    EXPECT_EQ(heap.getMemUsage(nullptr), 80 + 2 * (8 + 28) + 28) << "the survivors and one free entry between them";
    // The whole gap between the two survivors is one free entry again.
    EXPECT_EQ(heap.allocateWords(0, GC_CODE_WORDS), garbage[0]);
}

TEST_F(CorruptionTest, CapacityStretchedOverTheNextEntryIsRefused) {
    // A header claiming the extent of itself and its neighbour, with a trailer
    // where that extent ends, for entries smaller and larger than 64 words.
    for (TInt32 words : {2, 100}) {
        SCOPED_TRACE(words);
        TInt32 x = heap.allocateWords(words, GC_CODE_WORDS);
        TInt32 next = heap.allocateWords(words, GC_CODE_WORDS);
        heap.allocateWords(1, GC_CODE_WORDS);
        const TInt32 live = heap.liveEntryCount();
        HeapEntry* he = entryOf(x);
        TInt32 size = he->size;
        // Covers x's data, the 28 bytes between x's data and next's data, and next's data; for 2
        // words, 8 becomes 44.
        he->size = 2 * size + 28;
        // The trailer at offset 44 is where next's trailer sits, and 72 is the value an entry of
        // 44 bytes would carry.
        he->trailer(he->size) = he->size + 28;  // where next's trailer is
        EXPECT_RUNTIME_ERROR(heap.free(x), ErrorHandling::Runtime);
        EXPECT_RUNTIME_ERROR(heap.markReference(x), ErrorHandling::Runtime);
        he->size = size;
        he->trailer(size) = size + 28;
        // The forged trailer overwrote next's, so it is put back as well.
        entryOf(next)->trailer(size) = size + 28;
        EXPECT_EQ(heap.liveEntryCount(), live) << "a refused free changes nothing";
        heap.free(x);
        heap.free(next);
    }
}

// The trailer of before, the entry in front of x, is overwritten; free must refuse x rather than
// follow it.
TEST_F(CorruptionTest, OverwrittenTrailerInFrontIsRefusedByFree) {
    TInt32 before = heap.allocateWords(2, GC_CODE_WORDS);
    TInt32 x = heap.allocateWords(3, GC_CODE_WORDS);
    heap.allocateWords(1, GC_CODE_WORDS);
    TInt32& trailer = entryOf(before)->trailer(8);
    const struct {
        const char* what;
        TInt32 value;
    } cases[] = {
        {"zero", 0},
        {"not a multiple of 4", 8 + 28 + 2},
        {"shorter than an entry", 24},
        {"before the pool", 1 << 20},
        {"negative", -36},
        {"to the start sentinel, past a live entry", 8 + 28 + 28},
        {"inside the entry in front", 8 + 28 - 4},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        trailer = c.value;
        EXPECT_RUNTIME_ERROR(heap.free(x), ErrorHandling::Runtime);
        // Restores before's real trailer: 8 data bytes plus 28.
        trailer = 8 + 28;
        EXPECT_TRUE(heap.liveEntry(x) != nullptr) << "a refused free changes nothing";
    }
    heap.free(x);
    heap.free(before);
    // Only the third allocation is left.
    EXPECT_EQ(heap.liveEntryCount(), 1);
}

TEST(HeapPools, ReferencesIntoAnotherHeapAreRefused) {
    // Pools smaller than a page still get pages of their own.
    ClassTables tables;
    VMHeap a(nullptr, tables.referenceOffsets, tables.arrayOffsets, tables.arrayFlags, 100);
    VMHeap b(nullptr, tables.referenceOffsets, tables.arrayOffsets, tables.arrayFlags, 100);
    Vec<TInt32> inA, inB;
    for (int i = 0; i < 20; ++i) {
        inA.append(a.allocateWords(10, GC_CODE_WORDS));
        inB.append(b.allocateWords(10, GC_CODE_WORDS));
    }
    // Pools of 100 bytes fill after a few entries, so the twenty entries spread over many pools in
    // each heap.
    EXPECT_GT(a.poolCount(), 5);
    for (TInt32 i = 0; i < inA.size(); ++i) {
        EXPECT_RUNTIME_ERROR(b.free(inA[i]), ErrorHandling::Runtime);
        EXPECT_RUNTIME_ERROR(a.free(inB[i]), ErrorHandling::Runtime);
        // A reference from heap a is not found in any pool of heap b.
        EXPECT_EQ(b.belongsToPools(inA[i]), nullptr);
    }
    for (TInt32 i = 0; i < inA.size(); ++i) {
        a.free(inA[i]);
        b.free(inB[i]);
    }
    EXPECT_EQ(a.liveEntryCount() + b.liveEntryCount(), 0);
}

TEST_F(CorruptionTest, OverwrittenFreeEntryIsRefusedWhenTakenOrMerged) {
    TInt32 x = heap.allocateWords(1, GC_CODE_WORDS);
    // After the 1-word x, the next reference 4 + 28 bytes on is the pool's free tail.
    HeapEntry* tail = entryOf(x + 4 + 28);
    ASSERT_EQ(tail->gcCode, GC_CODE_FREE);
    const struct {
        const char* what;
        TInt32 HeapEntry::*field;
        TInt32 value;
    } cases[] = {
        {"capacity", &HeapEntry::size, 100},
        {"type", &HeapEntry::gcCode, GC_CODE_WORDS},
        {"GC data", &HeapEntry::gcData, kGcDataObject},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        TInt32 saved = tail->*c.field;
        tail->*c.field = c.value;
        EXPECT_RUNTIME_ERROR(heap.allocateWords(1, GC_CODE_WORDS), ErrorHandling::Runtime);
        // Freeing x would merge it with the altered free entry, so the refusal covers merging too.
        EXPECT_RUNTIME_ERROR(heap.free(x), ErrorHandling::Runtime);  // x would merge with it
        tail->*c.field = saved;
    }
    TUint32 savedPosition = tail->freeHeapEntryIterator;
    // Zero, one past the real position, and all ones: none matches the tail's place in the free
    // list.
    for (TUint32 position : {0u, savedPosition + 1, 0xFFFFFFFFu}) {
        tail->freeHeapEntryIterator = position;
        EXPECT_RUNTIME_ERROR(heap.allocateWords(1, GC_CODE_WORDS), ErrorHandling::Runtime);
        EXPECT_RUNTIME_ERROR(heap.getMemUsage(nullptr), ErrorHandling::Runtime);
    }
    tail->freeHeapEntryIterator = savedPosition;
    EXPECT_EQ(heap.liveEntryCount(), 1);
    heap.free(x);
    // Back to the 80 bytes of an empty pool once everything is restored and freed.
    EXPECT_EQ(heap.getMemUsage(nullptr), 80);
}

TEST_F(CorruptionTest, FreeEntryKeepsItsUsedSizeAndMarkAtZero) {
    // Every word of a free header is checked, since merging into it keeps it.
    TInt32 x = heap.allocateWords(1, GC_CODE_WORDS);
    HeapEntry* tail = entryOf(x + 4 + 28);
    for (TInt32 HeapEntry::*field : {&HeapEntry::usedSize, &HeapEntry::mark}) {
        tail->*field = 4;
        EXPECT_RUNTIME_ERROR(heap.allocateWords(1, GC_CODE_WORDS), ErrorHandling::Runtime);
        EXPECT_RUNTIME_ERROR(heap.free(x), ErrorHandling::Runtime);
        tail->*field = 0;
    }
    heap.free(x);
    EXPECT_EQ(heap.getMemUsage(nullptr), 80);
}

TEST_F(CorruptionTest, OverwrittenSentinelIsReportedByWalks) {
    TInt32 first = heap.allocateWords(1, GC_CODE_WORDS);
    HeapEntry* sentinel = entryOf(first - 28);
    sentinel->gcCode = GC_CODE_WORDS;
    // Both walks start at the sentinel, so a sentinel that claims a word entry is refused at once.
    EXPECT_RUNTIME_ERROR(heap.collect(), ErrorHandling::Runtime);
    EXPECT_RUNTIME_ERROR(heap.getMemUsage(nullptr), ErrorHandling::Runtime);
    sentinel->gcCode = GC_CODE_TERMINATOR;
    heap.collect();
    EXPECT_EQ(heap.liveEntryCount(), 0);
}

TEST_F(CorruptionTest, WildReferencesAreRefusedEverywhere) {
    TInt32 x = heap.allocateWords(50, GC_CODE_WORDS);
    TInt32 freed = heap.allocateWords(1, GC_CODE_WORDS);
    heap.allocateWords(1, GC_CODE_WORDS);
    heap.free(freed);
    TInt32 native = heap.createObject<Probe>(GC_CODE_NATIVE, &destroyed);
    // A complete, consistent header forged inside x's data, claiming a native object.
    VmWord fakeHeader = VmWord(x) + 40;
    HeapEntry* fake = HeapEntry::atHeader(fakeHeader);
    *fake = HeapEntry{16, 16, kGcDataObject, 0, GC_CODE_NATIVE, 0};
    fake->trailer(16) = 16 + 28;
    // The forged reference lies 24 bytes past its header, as real references do.
    TInt32 forged = TInt32(fakeHeader + 24);

    const struct {
        const char* what;
        TInt32 reference;
    } cases[] = {
        {"inside the data", x + 4},         {"inside the header", x - 4},
        {"forged header", forged},          {"freed entry", freed},
        {"start sentinel", x - 28},         {"inside a native object", native + 8},
        {"outside every pool", 0x7FFFFF00}, {"below the VM memory", 8},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_RUNTIME_ERROR(heap.free(c.reference), ErrorHandling::Runtime);
        EXPECT_FALSE(heap.tryFree(c.reference));
        EXPECT_RUNTIME_ERROR(heap.addRoot(c.reference), ErrorHandling::Runtime);
        EXPECT_RUNTIME_ERROR(heap.liveEntry(c.reference), ErrorHandling::Runtime);
        EXPECT_RUNTIME_ERROR(heap.object<Probe>(c.reference, GC_CODE_NATIVE), ErrorHandling::Runtime);
        TInt32 cell = newCell(c.reference);
        heap.addRoot(cell);
        // Marking the cell reaches the wild reference; only the exception type is checked, not its
        // code.
        EXPECT_THROW(heap.collect(), ErrorHandlingException);
        heap.removeRoot(cell);
        heap.free(cell);
    }
    EXPECT_EQ(heap.rootCount(), 0);
    EXPECT_EQ(destroyed, 0);
    // x, the spacer after freed, and the probe remain; the probe's destructor never ran.
    EXPECT_EQ(heap.liveEntryCount(), 3);
}

// Scribbles over headers and words of a populated data pool, then exercises
// every operation: each either works or throws the runtime's error; none may
// crash, run a destructor twice or touch memory outside the pools.
TEST(HeapScribble, RandomOverwritesNeverCrashTheHeap) {
    // A fixed seed makes every round repeat exactly between runs.
    std::mt19937 random(12345);
    ClassTables tables;
    TInt32 node = tables.add({1, 2}, {{3, true}});
    int refusals = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        Vec<int> destructions;
        destructions.resize(40);
        Vec<TInt32> references;
        {
            VMHeap heap(nullptr, tables.referenceOffsets, tables.arrayOffsets, tables.arrayFlags);
            for (int i = 0; i < 40; ++i) {
                // Five words in the layout tables.add gave node: word 0 the class, words 1 and 2
                // references, word 3 an array variable whose elements are references.
                TInt32 object = heap.allocateWords(5, GC_CODE_CLASS_OBJECT);
                TInt32* words = HeapEntry::ofReference(object)->words();
                words[0] = node;
                // A random earlier object, or 0 for the first one.
                words[1] = references.isEmpty() ? 0 : references[TInt32(random() % references.size())];
                words[2] = heap.createObject<Probe>(GC_CODE_NATIVE, &destructions[i]);
                TInt32 array = heap.createObject<TestArray>(GC_CODE_NATIVE, heap);
                for (int e = 0; e < 3; ++e) heap.object<TestArray>(array, GC_CODE_NATIVE)->append(object);
                words[3] = array;
                references.append(object);
                references.append(heap.allocateString(OString("s")).cell);
                if (i % 4 == 0) heap.addRoot(object);
            }
            // Header words of random entries, and random words anywhere in the pool.
            VmWord poolStart = VmWord(references[0]) - 52;
            for (int s = 0; s < 1 + int(random() % 4); ++s) {
                VmWord target;
                if (random() % 2) {
                    // One of the six header words, or the first data word, of a random entry.
                    target = VmWord(references[TInt32(random() % references.size())]) - 24 + 4 * (random() % 7);
                } else {
                    // Any word within 64080 bytes of the pool start.
                    target = poolStart + 4 * (random() % (64080 / 4));
                }
                const TInt32 values[] = {
                    0, -1, 1, 4, 18, 28, TInt32(random()), *VmMemory::toPointer<TInt32>(target) + 4};
                *VmMemory::toPointer<TInt32>(target) = values[random() % 8];
            }
            for (int op = 0; op < 20; ++op) {
                try {
                    switch (random() % 5) {
                        case 0:
                            heap.collect();
                            break;
                        case 1:
                            heap.getMemUsage(nullptr);
                            break;
                        case 2:
                            heap.free(references[TInt32(random() % references.size())]);
                            break;
                        case 3:
                            heap.allocateWords(TInt32(random() % 40), GC_CODE_WORDS);
                            break;
                        default:
                            heap.markConservatively(references[TInt32(random() % references.size())] + 8);
                            break;
                    }
                } catch (const ErrorHandlingException&) {
                    // A refusal always leaves a nonzero error code behind.
                    EXPECT_NE(ErrorHandling::errorCode(), 0);
                    ++refusals;
                }
            }
        }
        // Destructors may run during the operations or when the heap goes at the end of the block,
        // but never twice for the same object.
        for (int d : destructions) ASSERT_LE(d, 1) << "a destructor ran twice";
    }
    // Across 300 rounds of 20 operations, more than 300 must be refused.
    EXPECT_GT(refusals, 300) << "the scribbles should often be caught";
}

}  // namespace
