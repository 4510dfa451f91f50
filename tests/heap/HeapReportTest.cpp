// getMemUsage: its figures and report text; memoryInUse, its quick total.
#include "HeapTestSupport.h"

namespace {

using ReportTest = HeapTest;

TEST_F(ReportTest, FreshHeapReportsOnePoolAndItsOverhead) {
    OString report("before");
    EXPECT_EQ(heap.getMemUsage(&report), 80);
    EXPECT_EQ(report.toUtf8String(),
              "before\n"
              "actual 0 + wasted 0 + outsideHeap 0 = total 80\n"
              "stringContents=0 bitmapContents=0 fontContents=0\n"
              "nOfEntries=0 nOfPools=1 SzOfPools=64080 AllContents=64000 freeSpace=64000\n");
}

TEST_F(ReportTest, FiguresFollowEntriesAndNativeContents) {
    heap.allocate(10, 0, GC_CODE_WORDS);  // used 12, capacity 12
    OString text("0123456789");
    heap.allocateString(text);  // an OString in the native pool, a 4-byte cell in the data pool
    heap.createObject<Probe>(GC_CODE_BITMAP, &destroyed, std::initializer_list<TInt32>{}, 1000);
    heap.createObject<Probe>(GC_CODE_NATIVE, &destroyed, std::initializer_list<TInt32>{}, 7);

    // Native capacities are rounded to 4 modulo 8, keeping objects 8-aligned.
    const TInt64 stringSize = sizeof(OString), probeSize = sizeof(Probe);
    const TInt64 nativeCapacities = (stringSize | 4) + 2 * (probeSize | 4);
    const TInt64 actual = 12 + 4 + stringSize + 2 * probeSize;
    const TInt64 wasted = nativeCapacities - stringSize - 2 * probeSize;
    const TInt64 outside = text.outsideHeapSize() + 1000 + 7;
    // The native pool: 64004 usable bytes, sentinels and 4 bytes of alignment.
    const TInt64 dataFree = 64000 - 12 - 4 - 2 * 28;
    const TInt64 nativeFree = 64004 - nativeCapacities - 3 * 28;
    const TInt64 pools = 64080 + 64088;
    const TInt64 contents = (64000 - 2 * 28) + (64004 - 3 * 28);
    const TInt64 headers = pools - contents;
    const TInt64 total = headers + outside + actual + wasted;

    OString report;
    EXPECT_EQ(heap.getMemUsage(&report), total);
    auto n = [](TInt64 v) { return std::to_string(v); };
    EXPECT_EQ(report.toUtf8String(),
              "\nactual " + n(actual) + " + wasted " + n(wasted) + " + outsideHeap " + n(outside) + " = total " +
                  n(total) + "\nstringContents=" + n(text.outsideHeapSize()) +
                  " bitmapContents=1000 fontContents=7\nnOfEntries=5 nOfPools=2 SzOfPools=" + n(pools) +
                  " AllContents=" + n(contents) + " freeSpace=" + n(dataFree + nativeFree) + "\n");
}

TEST_F(ReportTest, QuickTotalAgreesWithTheWalkThroughSplitsMergesAndSweeps) {
    // Every change of the free lists (split, whole take, merge on either side,
    // a new pool, a sweep) must keep the running free figure exact.
    EXPECT_EQ(heap.memoryInUse(), heap.getMemUsage(nullptr)) << "fresh heap";
    Vec<TInt32> entries;
    for (int i = 0; i < 3000; ++i) entries.append(heap.allocateWords(1 + i % 9, GC_CODE_WORDS));
    heap.createObject<Probe>(GC_CODE_NATIVE, &destroyed, std::initializer_list<TInt32>{}, 321);
    TInt32 kept = heap.createObject<Probe>(GC_CODE_BITMAP, &destroyed, std::initializer_list<TInt32>{}, 1000);
    heap.addRoot(kept);
    ASSERT_GT(heap.poolCount(), 2);
    EXPECT_EQ(heap.memoryInUse(), heap.getMemUsage(nullptr)) << "after allocation";
    for (TInt32 i = 0; i < entries.size(); i += 3) heap.free(entries[i]);  // merges with nothing
    for (TInt32 i = 1; i < entries.size(); i += 3) heap.free(entries[i]);  // merges in front
    EXPECT_EQ(heap.memoryInUse(), heap.getMemUsage(nullptr)) << "after frees";
    for (int i = 0; i < 500; ++i) heap.allocateWords(1 + i % 4, GC_CODE_WORDS);  // splits and whole takes
    EXPECT_EQ(heap.memoryInUse(), heap.getMemUsage(nullptr)) << "after reuse";
    heap.collect();
    EXPECT_EQ(heap.memoryInUse(), heap.getMemUsage(nullptr)) << "after a sweep";
    EXPECT_EQ(heap.liveEntryCount(), 1);
}

}  // namespace
