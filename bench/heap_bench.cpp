// VMHeap: allocation and free of small entries beside malloc/free and
// calloc/free of the same sizes, and full collections of a million live
// objects, without and with a million unreachable ones.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "Heap.h"

namespace {

constexpr int kBatch = 1024;

// Small request sizes (4 to 64 bytes) in a fixed pseudo-random order.
const std::vector<TInt32>& sizes() {
    static const std::vector<TInt32> list = [] {
        std::mt19937 random(7);
        std::vector<TInt32> v(kBatch);
        for (TInt32& s : v) s = 4 + 4 * TInt32(random() % 16);
        return v;
    }();
    return list;
}

// The order in which a batch is freed: as allocated (0) or shuffled (1).
std::vector<int> freeOrder(int shuffled) {
    std::vector<int> order(kBatch);
    for (int i = 0; i < kBatch; ++i) order[i] = i;
    if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(11));
    return order;
}

// CPU time of this thread: the figures should not depend on what else the
// machine runs.
double cpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct EmptyTables {
    Vec<Vec<int>> references, arrays;
    Vec<Vec<char>> flags;
};

void BM_HeapAllocFree(benchmark::State& state) {
    EmptyTables t;
    VMHeap heap(nullptr, t.references, t.arrays, t.flags);
    const std::vector<TInt32>& size = sizes();
    std::vector<int> order = freeOrder(int(state.range(0)));
    std::vector<TInt32> refs(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) refs[i] = heap.allocate(size[i], 0, GC_CODE_WORDS);
        for (int i : order) heap.free(refs[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_HeapAllocFree)->ArgName("shuffled")->Arg(0)->Arg(1);

template <bool zeroed>
void BM_SystemAllocFree(benchmark::State& state) {
    const std::vector<TInt32>& size = sizes();
    std::vector<int> order = freeOrder(int(state.range(0)));
    std::vector<void*> blocks(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) blocks[i] = zeroed ? std::calloc(1, size[i]) : std::malloc(size[i]);
        benchmark::DoNotOptimize(blocks.data());
        for (int i : order) std::free(blocks[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK_TEMPLATE(BM_SystemAllocFree, false)->Name("BM_MallocFree")->ArgName("shuffled")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_SystemAllocFree, true)->Name("BM_CallocFree")->ArgName("shuffled")->Arg(0)->Arg(1);

// Full collections over a tree of a million class-typed objects (class
// number, two child references, one plain word), all reachable from a root.
// With garbage, a million unreachable objects of the same size are made before
// each collection, first between the tree's objects, later where the sweeps
// left room: the sweep frees and merges them. Figures per MiB of entries
// (headers and trailers included) in the heap at the collection.
template <bool withGarbage>
void BM_Collection(benchmark::State& state) {
    const TInt32 count = 1000000;
    EmptyTables t;
    Vec<int> fields;
    fields << 1 << 2;
    t.references.append(fields);
    t.arrays.append(Vec<int>());
    t.flags.append(Vec<char>());
    VMHeap heap(nullptr, t.references, t.arrays, t.flags);
    std::vector<TInt32> objects(count);
    for (TInt32 i = 0; i < count; ++i) {
        objects[i] = heap.allocateWords(4, GC_CODE_CLASS_OBJECT);
        if (withGarbage) heap.allocateWords(4, GC_CODE_CLASS_OBJECT);
        if (i > 0) HeapEntry::ofReference(objects[(i - 1) / 2])->words()[1 + (i - 1) % 2] = objects[i];
    }
    heap.addRoot(objects[0]);
    const double entryMiB = double(16 + HeapEntry::kOverhead) / (1 << 20);
    const double heapMiB = (withGarbage ? 2 : 1) * count * entryMiB;
    double seconds = 0;
    bool first = true;
    for (auto _ : state) {
        if (withGarbage && !first) {
            state.PauseTiming();
            for (TInt32 i = 0; i < count; ++i) heap.allocateWords(4, GC_CODE_CLASS_OBJECT);
            state.ResumeTiming();
        }
        first = false;
        double start = cpuSeconds();
        heap.collect();
        seconds += cpuSeconds() - start;
    }
    if (heap.liveEntryCount() != count) state.SkipWithError("live objects were collected, or garbage left");
    state.counters["live_MiB"] = count * entryMiB;
    state.counters["heap_MiB"] = heapMiB;
    state.counters["ms_per_MiB"] = seconds * 1000 / (double(state.iterations()) * heapMiB);
}
BENCHMARK_TEMPLATE(BM_Collection, false)->Name("BM_FullCollection")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Collection, true)->Name("BM_CollectionWithGarbage")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
