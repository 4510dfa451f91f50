// The lists under the heap's free lists and roots: positions read back from
// writable memory are only trusted through contains() / find().
#include <gtest/gtest.h>

#include "LinkedList.h"

namespace {

TEST(LinkedList, PositionsAreCheckedAgainstTheirList) {
    // Both lists draw their entries from this one allocator, so a position handed out by b is
    // still a valid entry in the allocator but must be rejected by a.contains.
    ListEntryAllocator<int> entries;
    LinkedList<int> a(&entries), b(&entries);
    ListPosition p1 = a.append(1);
    ListPosition p2 = a.append(2);
    ListPosition q = b.append(3);
    EXPECT_TRUE(a.contains(p1));
    EXPECT_FALSE(a.contains(q)) << "an entry of another list";
    EXPECT_FALSE(a.contains(0));
    EXPECT_FALSE(a.contains(12345)) << "never handed out";
    a.remove(p1);
    EXPECT_FALSE(a.contains(p1)) << "removed";
    EXPECT_EQ(entries.find(p1), nullptr);
    EXPECT_EQ(a.first(), p2);
    EXPECT_EQ(a.size(), 1);
    // The slot p1 released by remove comes back from the next append, so a now runs p2 then p1, as
    // next and previous confirm.
    EXPECT_EQ(a.append(4), p1) << "released entries are reused";
    EXPECT_EQ(a.next(p2), p1);
    EXPECT_EQ(a.previous(p1), p2);
}

TEST(LinkedList, GrowsAndKeepsOrder) {
    ListEntryAllocator<int> entries;
    LinkedList<int> list(&entries);
    for (int i = 0; i < 1000; ++i) list.append(i);
    for (ListPosition p = list.first(); p;) {  // drop the odd ones
        // The next position is read before removal, because p stops belonging to the list once it
        // is removed.
        ListPosition next = list.next(p);
        if (list.value(p) % 2) list.remove(p);
        p = next;
    }
    int expected = 0;
    // The survivors keep their order: 0, 2, 4 up to 998, with expected stepping by 2 for each
    // entry.
    for (ListPosition p = list.first(); p; p = list.next(p), expected += 2) ASSERT_EQ(list.value(p), expected);
    EXPECT_EQ(list.size(), 500);
    EXPECT_EQ(list.value(list.last()), 998);
}

}  // namespace
