/*
 * Implements the VM memory range: the first use reserves up to 4 GiB of inaccessible address
 * space, splits it into a data region and a native region, and hands out blocks from each. Each
 * region's RegionAllocator takes whole pages, first fit from released ranges or else from its top,
 * and makes them accessible with mprotect in steps of at least 1 MiB. Requests up to
 * kLargestSmallBlock are rounded up to one of 28 size classes and carved from 64 KiB slabs. Slab
 * pages are tagged in pageClass, so release can tell a slab block from a page block recorded in
 * largeBlocks. Every public call holds the one mutex of the lazily created Range.
 */
#include "VmMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "ErrorHandling.h"
#include "OString.h"

namespace VmMemory {

// All zero until the Range constructor fills it; with a null base, contains() is false for every
// pointer.
Layout layout{nullptr, 0, {0}, 0, {0}};

namespace {

constexpr TUint64 kPage = 4096;
// Because both regions start at or above this, takePages and allocate can use 0 to mean failure.
constexpr TUint64 kGuard = 65536;         // offsets below this are never handed out
constexpr TUint64 kCommitStep = 1 << 20;  // commit at least this much at a time
constexpr TUint64 kSlabBytes = 65536;     // small blocks are carved from slabs of this size
constexpr int kClassCount = 28;
// Class sizes in ascending order; a request is served by the first class at least as large, so 100
// bytes gets a 112-byte block.
constexpr TUint32 kClassSize[kClassCount] = {16,   32,   48,   64,   80,   96,   112,  128, 160, 192,
                                             224,  256,  320,  384,  448,  512,  640,  768, 896, 1024,
                                             1280, 1536, 1792, 2048, 2560, 3072, 3584, 4096};

TUint64 roundUp(TUint64 value, TUint64 to) {
    // Example: roundUp(5000, 4096) is 8192.
    return (value + to - 1) / to * to;
}

// Allocator of one region. Everything it knows is kept here, outside the range.
struct RegionAllocator {
    TUint64 start = 0;
    TUint64 limit = 0;
    TUint64 top = 0;  // first offset never handed out
    // Points at the matching atomic in layout, so the inline access checks see each growth.
    std::atomic<TUint64>* committed = nullptr;
    std::map<TUint64, TUint64> freeRanges;  // offset -> bytes of released pages
    std::vector<VmWord> freeBlocks[kClassCount];
    TUint64 slabNext[kClassCount] = {};
    TUint64 slabEnd[kClassCount] = {};

    // Commits at least kCommitStep past the current end, page-rounded and capped at limit; from
    // 65536 with end 70000 the target is 1114112. The new end is stored only after mprotect
    // succeeds, so the checks never pass an inaccessible word.
    bool commitTo(TUint64 end) {
        TUint64 current = committed->load(std::memory_order_relaxed);
        if (end <= current) return true;
        TUint64 target = std::min(limit, roundUp(std::max(end, current + kCommitStep), kPage));
        if (target < end) return false;
        if (mprotect(layout.base + current, target - current, PROT_READ | PROT_WRITE) != 0) return false;
        committed->store(target, std::memory_order_relaxed);
        return true;
    }

    // Whole pages, first fit among released ranges, else from the top.
    TUint64 takePages(TUint64 bytes) {
        // A larger released range is split and its remainder stays free at offset + bytes.
        bytes = roundUp(bytes, kPage);
        for (auto it = freeRanges.begin(); it != freeRanges.end(); ++it) {
            if (it->second < bytes) continue;
            TUint64 offset = it->first;
            TUint64 rest = it->second - bytes;
            freeRanges.erase(it);
            if (rest) freeRanges.emplace(offset + bytes, rest);
            return offset;
        }
        if (top + bytes > limit || !commitTo(top + bytes)) return 0;
        TUint64 offset = top;
        top += bytes;
        return offset;
    }

    // Merges the returned pages with an adjacent following and preceding range, so neighbouring
    // releases coalesce into one entry.
    void givePages(TUint64 offset, TUint64 bytes) {
        auto next = freeRanges.lower_bound(offset);
        if (next != freeRanges.end() && offset + bytes == next->first) {
            bytes += next->second;
            next = freeRanges.erase(next);
        }
        if (next != freeRanges.begin()) {
            auto previous = std::prev(next);
            if (previous->first + previous->second == offset) {
                previous->second += bytes;
                return;
            }
        }
        freeRanges.emplace(offset, bytes);
    }
};

struct Range {
    std::mutex mutex;
    RegionAllocator data;
    RegionAllocator native;
    TUint64 reserved = 0;
    TUint64 blocksInUse = 0;
    std::vector<TUint8> pageClass;                    // per page: small-block class + 1, or 0
    std::unordered_map<VmWord, TUint64> largeBlocks;  // offset -> bytes
    // Maps a size rounded up to a multiple of 16, divided by 16, to its class index; filled by the
    // constructor.
    TUint8 smallClassOfSize[kLargestSmallBlock / 16 + 1];

    Range() {
        // Reserve as much of the 32-bit offset space as the system grants.
        TUint64 size = TUint64(1) << 32;
        void* base = MAP_FAILED;
        // Halves the request from 4 GiB down to 64 MiB until the system grants a reservation.
        for (; size >= (TUint64(64) << 20); size /= 2) {
            base = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (base != MAP_FAILED) break;
        }
        if (base == MAP_FAILED) {
            std::fprintf(stderr, "FATAL: cannot reserve the VM memory range\n");
            std::abort();
        }
        reserved = size;
        layout.base = static_cast<char*>(base);
        // Three quarters for data, one quarter for native objects.
        TUint64 split = size / 4 * 3;
        layout.dataStart = kGuard;
        layout.nativeStart = split;
        // Each committed end starts at its region's start, so every word fails the checks until
        // memory is committed.
        layout.dataCommitted.store(kGuard, std::memory_order_relaxed);
        layout.nativeCommitted.store(split, std::memory_order_relaxed);
        setUp(data, kGuard, split, &layout.dataCommitted);
        setUp(native, split, size, &layout.nativeCommitted);
        // One byte per page of the whole reservation: class + 1 for slab pages, 0 otherwise.
        pageClass.assign(size / kPage, 0);
        int cls = 0;
        for (TUint32 bytes = 0; bytes <= kLargestSmallBlock; bytes += 16) {
            while (kClassSize[cls] < bytes) ++cls;
            smallClassOfSize[bytes / 16] = TUint8(cls);
        }
    }

    static void setUp(RegionAllocator& region, TUint64 start, TUint64 limit, std::atomic<TUint64>* committed) {
        region.start = start;
        region.limit = limit;
        region.top = start;
        region.committed = committed;
    }

    VmWord allocate(RegionAllocator& region, TUint32 bytes) {
        // A zero-byte request is treated as one byte and so gets a 16-byte block.
        if (bytes == 0) bytes = 1;
        if (bytes <= kLargestSmallBlock) {
            int cls = smallClassOfSize[(bytes + 15) / 16];
            if (!region.freeBlocks[cls].empty()) {
                VmWord word = region.freeBlocks[cls].back();
                region.freeBlocks[cls].pop_back();
                ++blocksInUse;
                return word;
            }
            // The current slab cannot hold another block of this class, so a fresh 64 KiB slab
            // becomes the class's slab.
            if (region.slabNext[cls] + kClassSize[cls] > region.slabEnd[cls]) {
                TUint64 slab = region.takePages(kSlabBytes);
                if (!slab) return 0;
                // Tags every page of the slab with cls + 1, so release finds the class from any
                // block's page.
                std::fill(pageClass.begin() + slab / kPage, pageClass.begin() + (slab + kSlabBytes) / kPage,
                          TUint8(cls + 1));
                region.slabNext[cls] = slab;
                region.slabEnd[cls] = slab + kSlabBytes;
            }
            VmWord word = VmWord(region.slabNext[cls]);
            region.slabNext[cls] += kClassSize[cls];
            ++blocksInUse;
            return word;
        }
        // Large blocks take whole pages; their size is recorded so release can give the pages
        // back.
        TUint64 pages = roundUp(bytes, kPage);
        TUint64 offset = region.takePages(pages);
        if (!offset) return 0;
        largeBlocks.emplace(VmWord(offset), pages);
        ++blocksInUse;
        return VmWord(offset);
    }

    // Zeroes what the region holds but has not handed out, and orders its
    // free blocks so that the lowest address is handed out first.
    static void clearFree(RegionAllocator& region) {
        for (const auto& free : region.freeRanges) std::memset(layout.base + free.first, 0, free.second);
        for (int cls = 0; cls < kClassCount; ++cls) {
            for (VmWord word : region.freeBlocks[cls]) std::memset(layout.base + word, 0, kClassSize[cls]);
            // Sorted in descending order, so pop_back in allocate hands out the lowest address
            // first.
            std::sort(region.freeBlocks[cls].begin(), region.freeBlocks[cls].end(), std::greater<VmWord>());
            if (region.slabNext[cls] < region.slabEnd[cls])
                std::memset(layout.base + region.slabNext[cls], 0, region.slabEnd[cls] - region.slabNext[cls]);
        }
    }

    void release(VmWord word) {
        MCB_ASSERT(word >= data.start && word < reserved);
        // The region is chosen by comparing the offset with the native region's start.
        RegionAllocator& region = word >= native.start ? native : data;
        int cls = pageClass[word / kPage];
        if (cls) {
            region.freeBlocks[cls - 1].push_back(word);
        } else {
            auto it = largeBlocks.find(word);
            MCB_ASSERT(it != largeBlocks.end());
            region.givePages(it->first, it->second);
            largeBlocks.erase(it);
        }
        --blocksInUse;
    }
};

Range& range() {
    // Never destroyed, so calls made during static destruction still find the range.
    static Range* instance = new Range;  // lives to the end of the process
    return *instance;
}

}  // namespace

VmWord allocate(Region region, TUint32 bytes) {
    Range& r = range();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.allocate(region == Region::Data ? r.data : r.native, bytes);
}

void release(VmWord word) {
    if (!word) return;
    Range& r = range();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.release(word);
}

void clearReleased() {
    Range& r = range();
    std::lock_guard<std::mutex> lock(r.mutex);
    Range::clearFree(r.data);
    Range::clearFree(r.native);
}

Statistics statistics() {
    Range& r = range();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Committed bytes are counted from each region's start, so the data figure excludes the guard.
    return Statistics{r.reserved, r.data.committed->load() - r.data.start, r.native.committed->load() - r.native.start,
                      r.blocksInUse};
}

// A zero word raises NullPointer; any other word raises Runtime with a message naming the access
// kind, size and address.
void refuse(VmWord word, TUint32 bytes, bool write) {
    if (word == 0) ErrorHandling::throwError(ErrorHandling::NullPointer);
    char detail[96];
    std::snprintf(detail, sizeof detail, "invalid %s of %u bytes at address %u", write ? "write" : "read",
                  unsigned(bytes), unsigned(word));
    ErrorHandling::throwError(ErrorHandling::Runtime, detail);
}

}  // namespace VmMemory
