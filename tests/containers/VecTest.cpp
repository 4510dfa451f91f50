/*
 * Tests Vec, a growable array whose buffers can come from a VecAllocator hook, for its capacity
 * rules, bounds errors, insertion, copying and removal. When full, the capacity grows to 5 ×
 * capacity / 4 + 8, while reserve and insert size the buffer exactly. Failed checks throw
 * ErrorHandling exceptions, and the failed reserves shown here leave the size and elements as they
 * were.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ErrorAssertions.h"
#include "Vec.h"

namespace {

TEST(Vec, CapacityHintAndGrowthRule) {
    EXPECT_EQ(Vec<int>().capacity(), 0);
    // A hint of 0 or below gives capacity 7, unlike the default constructor's 0.
    EXPECT_EQ(Vec<int>(0).capacity(), 7);
    EXPECT_EQ(Vec<int>(-5).capacity(), 7);
    EXPECT_EQ(Vec<int>(10).capacity(), 16);

    Vec<int> v;
    v.reserve(8);
    for (int i = 0; i < 8; ++i) v.append(i);
    EXPECT_EQ(v.capacity(), 8);
    v.append(8);  // full at 8: grows to 5 * 8 / 4 + 8
    EXPECT_EQ(v.capacity(), 18);
    Vec<int> fromEmpty;
    fromEmpty.append(1);
    // From capacity 0 the same rule gives 5 × 0 / 4 + 8 = 8.
    EXPECT_EQ(fromEmpty.capacity(), 8);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(v[i], i);
}

TEST(Vec, ReserveRules) {
    Vec<int> v;
    for (int i = 0; i < 5; ++i) v.append(i);
    EXPECT_RUNTIME_ERROR(v.reserve(3), ErrorHandling::InvalidArgument);
    EXPECT_EQ(v.size(), 5);
    Vec<int> empty;
    empty.reserve(0);
    // reserve(0) on an empty Vec still makes room for one element.
    EXPECT_EQ(empty.capacity(), 1);
}

TEST(Vec, BoundsErrors) {
    Vec<int> v;
    v.append(1);
    // Indexing reports InvalidArgument, while insert positions report IndexOutOfBounds; inserting
    // at position size is allowed.
    EXPECT_RUNTIME_ERROR(v[1], ErrorHandling::InvalidArgument);
    EXPECT_RUNTIME_ERROR(v[-1], ErrorHandling::InvalidArgument);
    Vec<int> other;
    other.append(2);
    EXPECT_RUNTIME_ERROR(v.insert(2, other), ErrorHandling::IndexOutOfBounds);
    EXPECT_RUNTIME_ERROR(v.insert(-1, other), ErrorHandling::IndexOutOfBounds);
}

TEST(Vec, InsertReservesExactlyAndKeepsOrder) {
    Vec<int> v;
    v.reserve(4);
    for (int i : {1, 2, 3, 4}) v.append(i);
    Vec<int> source;
    for (int i : {7, 8, 9}) source.append(i);
    v.insert(1, source);
    // insert reserves exactly 4 + 3 = 7 instead of applying the growth rule.
    EXPECT_EQ(v.capacity(), 7);
    std::vector<int> got(v.begin(), v.end());
    EXPECT_EQ(got, (std::vector<int>{1, 7, 8, 9, 2, 3, 4}));
    v.insert(7, Vec<int>());  // an empty source changes nothing
    EXPECT_EQ(v.size(), 7);
    v.insert(0, v);  // into itself
    EXPECT_EQ(v.size(), 14);
    // A copy of the original seven elements lands in front, so element 7 is the old first one and
    // element 13 the old last.
    EXPECT_EQ(v[7], 1);
    EXPECT_EQ(v[13], 4);
}

TEST(Vec, AppendOfOwnElementSurvivesGrowth) {
    Vec<std::string> v;
    v.reserve(1);
    v.append(std::string(100, 'x'));
    // v[0] refers into the one-slot buffer that this append outgrows, and the test requires the
    // copied string to survive the reallocation.
    v.append(v[0]);
    EXPECT_EQ(v[1], std::string(100, 'x'));
}

TEST(Vec, CopyIsDeepAndRemoveShifts) {
    Vec<int> v;
    for (int i = 0; i < 6; ++i) v.append(i);
    Vec<int> copy(v);
    copy[0] = 99;
    EXPECT_EQ(v[0], 0);
    // A copy's capacity equals the source's size of 6, not its capacity of 8.
    EXPECT_EQ(copy.capacity(), 6);
    // remove(index, count) drops elements 1 and 2; below, 3 + 2 exceeds the size 4 and throws.
    v.remove(1, 2);
    std::vector<int> got(v.begin(), v.end());
    EXPECT_EQ(got, (std::vector<int>{0, 3, 4, 5}));
    EXPECT_RUNTIME_ERROR(v.remove(3, 2), ErrorHandling::InvalidArgument);
}

class CountingAllocator : public VecAllocator<int> {
public:
    int* allocate(TInt32 count) override {
        ++allocations;
        // failNext makes allocate return null so that the Vec's response to a failed allocation
        // can be tested.
        return failNext ? nullptr : new int[count];
    }
    void free(int* buffer) override {
        ++frees;
        delete[] buffer;
    }
    int allocations = 0, frees = 0;
    bool failNext = false;
};

TEST(Vec, AllocatorHookProvidesAndTakesBackBuffers) {
    CountingAllocator allocator;
    {
        Vec<int> v(&allocator);
        for (int i = 0; i < 20; ++i) v.append(i);  // capacity 8, then 18, then 30
        EXPECT_EQ(allocator.allocations, 3);
        EXPECT_EQ(allocator.frees, 2);
        allocator.failNext = true;
        // The refused reserve keeps the old buffer and its elements.
        EXPECT_RUNTIME_ERROR(v.reserve(100), ErrorHandling::InvalidArgument);
        EXPECT_EQ(v.size(), 20);
        EXPECT_EQ(v[19], 19);
    }
    // Destroying the Vec hands its last buffer back through free.
    EXPECT_EQ(allocator.frees, 3);
}

}  // namespace
