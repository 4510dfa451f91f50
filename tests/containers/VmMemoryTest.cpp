/*
 * Tests VmMemory, which hands out blocks addressed by VmWord values in two regions: a Data region
 * that VM code may write and a Native region it may only read. allocate returns 0 when it cannot
 * meet a request, and release accepts only the start word of a live block. The checked accessors
 * readable and writable throw on null, stray or wrong-region words instead of dereferencing them.
 * Address space is reserved up front and committed as blocks need it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "ErrorAssertions.h"
#include "VmMemory.h"

namespace {

using VmMemory::Region;

TEST(VmMemory, BlocksLieInTheirRegionAndAreUsable) {
    // The sizes cover a single byte, both sides of 4096 and a large block.
    for (TUint32 bytes : {1u, 16u, 100u, 4096u, 4097u, 200000u}) {
        SCOPED_TRACE(bytes);
        VmWord data = VmMemory::allocate(Region::Data, bytes);
        VmWord native = VmMemory::allocate(Region::Native, bytes);
        ASSERT_NE(data, 0u);
        ASSERT_NE(native, 0u);
        EXPECT_TRUE(VmMemory::isWritable(data, bytes));
        EXPECT_TRUE(VmMemory::isReadable(data, bytes));
        EXPECT_FALSE(VmMemory::isNative(data));
        EXPECT_TRUE(VmMemory::isNative(native, bytes));
        EXPECT_TRUE(VmMemory::isReadable(native, bytes));
        EXPECT_FALSE(VmMemory::isWritable(native)) << "bytecode must never write native objects";
        // Filling every byte shows that the whole requested span is usable, not just its start.
        std::memset(VmMemory::toPointer(data), 0xAB, bytes);
        std::memset(VmMemory::toPointer(native), 0xCD, bytes);
        // toPointer and toWord are inverses for a block's start word.
        EXPECT_EQ(VmMemory::toWord(VmMemory::toPointer(data)), data);
        VmMemory::release(data);
        VmMemory::release(native);
    }
}

TEST(VmMemory, LiveBlocksNeverOverlapAndReleasedOnesAreReused) {
    std::vector<std::pair<VmWord, TUint32>> blocks;
    for (TUint32 i = 0; i < 2000; ++i) {
        // (i × 37) % 6000 spreads the 2000 sizes over 1..6000 bytes.
        TUint32 bytes = 1 + (i * 37) % 6000;
        blocks.emplace_back(VmMemory::allocate(Region::Data, bytes), bytes);
    }
    // Once sorted by word, each block must start at or after the end of the one before it.
    std::set<std::pair<VmWord, TUint32>> sorted(blocks.begin(), blocks.end());
    VmWord end = 0;
    for (auto& b : sorted) {
        EXPECT_GE(b.first, end) << "overlapping blocks";
        end = b.first + b.second;
    }
    VmWord reused = blocks[10].first;
    TUint32 size = blocks[10].second;
    VmMemory::release(reused);
    // A request of the same size right after a release gets the released block back.
    EXPECT_EQ(VmMemory::allocate(Region::Data, size), reused);
    for (auto& b : blocks) VmMemory::release(b.first);
}

TEST(VmMemory, WildWordsAreRefused) {
    VmWord block = VmMemory::allocate(Region::Data, 64);
    // Null is NullPointer, every other bad word Runtime; nothing is dereferenced.
    EXPECT_RUNTIME_ERROR(VmMemory::writable<TInt32>(0), ErrorHandling::NullPointer);
    EXPECT_RUNTIME_ERROR(VmMemory::readable<TInt32>(0), ErrorHandling::NullPointer);
    // Besides small words and words near the top of the range, the list holds the committed data
    // end and the word two bytes before it, where a four-byte access would cross the end.
    const VmWord wild[] = {4,
                           65535,
                           0xFFFFFFFCu,
                           0xFFFFFFFFu,
                           0x80000000u,
                           VmWord(VmMemory::layout.dataCommitted.load()),
                           VmWord(VmMemory::layout.dataCommitted.load() - 2)};
    for (VmWord w : wild) {
        SCOPED_TRACE(w);
        EXPECT_RUNTIME_ERROR(VmMemory::writable<TInt32>(w), ErrorHandling::Runtime);
        EXPECT_RUNTIME_ERROR(VmMemory::readable<TInt32>(w), ErrorHandling::Runtime);
    }
    // For a valid data block, the checked pointer is the same as the plain translation of the
    // word.
    EXPECT_EQ(VmMemory::writable<TInt32>(block), VmMemory::toPointer<TInt32>(block));
    *VmMemory::writable<TInt32>(block) = 42;
    EXPECT_EQ(*VmMemory::readable<TInt32>(block), 42);
    VmMemory::release(block);
}

TEST(VmMemory, NativeWordsAreReadableButNotWritable) {
    VmWord native = VmMemory::allocate(Region::Native, 32);
    EXPECT_NE(VmMemory::readable<TInt32>(native), nullptr);
    EXPECT_RUNTIME_ERROR(VmMemory::writable<TInt32>(native), ErrorHandling::Runtime);
    VmMemory::release(native);
}

TEST(VmMemory, RefusalNamesTheAddress) {
    // The message names the access size, 4 for TInt32, and the refused word.
    EXPECT_RUNTIME_ERROR_MESSAGE(VmMemory::writable<TInt32>(8), ErrorHandling::Runtime,
                                 "RuntimeException: invalid write of 4 bytes at address 8");
}

TEST(VmMemory, ReservesAWholeRangeButCommitsOnDemand) {
    VmMemory::Statistics before = VmMemory::statistics();
    // At least 64 MiB is reserved, while less than that is committed before this test allocates.
    EXPECT_GE(before.reserved, TUint64(64) << 20);
    EXPECT_LT(before.dataCommitted, TUint64(64) << 20);
    VmWord big = VmMemory::allocate(Region::Data, 32u << 20);
    ASSERT_NE(big, 0u);
    // The 32 MiB block raises the committed memory by at least its own size.
    EXPECT_GE(VmMemory::statistics().dataCommitted, before.dataCommitted + (TUint64(32) << 20));
    EXPECT_EQ(VmMemory::statistics().blocksInUse, before.blocksInUse + 1);
    VmMemory::release(big);
    EXPECT_EQ(VmMemory::statistics().blocksInUse, before.blocksInUse);
}

TEST(VmMemory, ExhaustionIsReportedNotFatal) {
    // A request near 4 GiB cannot be met, so allocate returns 0 instead of stopping the process.
    EXPECT_EQ(VmMemory::allocate(Region::Native, 0xFFFFF000u), 0u);
}

TEST(VmMemoryDeathTest, ReleasingAnUnknownBlockStops) {
    VmWord block = VmMemory::allocate(Region::Data, 10000);
    // A word 4096 bytes inside a live block is not a block start, so release stops on an
    // assertion.
    EXPECT_DEATH(VmMemory::release(block + 4096), "Assertion failed");
    VmMemory::release(block);
}

}  // namespace
