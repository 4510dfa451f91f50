/*
 * Builds system objects (DateTime, HashObject, KeyEvent, Touch) inside a VMHeap, reads them back
 * by reference and expected type, and checks they are released on free or collect. A typed lookup
 * whose type does not match throws ErrorHandling::Runtime. createObjectInCell returns a cell
 * together with the object whose reference the cell holds, and each of the two must be freed.
 * Touch is also used as a plain value in a Vec, with a default of id -1.
 */
#include <gtest/gtest.h>

#include <string>

#include "DateTime.h"
#include "ErrorAssertions.h"
#include "HashObject.h"
#include "Heap.h"
#include "KeyEvent.h"
#include "Touch.h"

namespace {

// The system objects as the natives will meet them: built in place in the
// heap, found again by reference and heap type, destroyed when freed.
class HeapObjectsTest : public ::testing::Test {
protected:
    // The three offset tables are declared before heap, so they are constructed before the heap's
    // constructor receives them. Reordering the members would hand the heap unconstructed objects.
    HeapObjectsTest() : heap(nullptr, referenceOffsets, arrayOffsets, arrayFlags) {}

    Vec<Vec<int>> referenceOffsets;
    Vec<Vec<int>> arrayOffsets;
    Vec<Vec<char>> arrayFlags;
    VMHeap heap;
};

TEST_F(HeapObjectsTest, DateTimeLivesInACellAndIsFoundByItsType) {
    auto made = heap.createObjectInCell<Vantel::DateTime>(Vantel::DateTime::kHeapType,
                                                          Vantel::DateTime::fromFields(7, 3, 2009, 8, 5, 0, 1));
    // The cell's first word holds the reference of the object created with it.
    EXPECT_EQ(HeapEntry::ofReference(made.cell)->words()[0], made.object);
    Vantel::DateTime* d = heap.object<Vantel::DateTime>(made.object, 15);
    // Traced from fromFields: 7 becomes day 07, 3 month 03, 2009 the year, then 8, 5 and 0 become
    // 08:05:00.
    EXPECT_EQ(d->toText().toUtf8String(), "2009-03-07 08:05:00Z");
    // A reference of another type is refused.
    EXPECT_RUNTIME_ERROR(heap.object<HashObject>(made.object, HashObject::kHeapType), ErrorHandling::Runtime);
    // The cell and the object are separate entries, and only after both are freed does the live
    // count fall to zero.
    heap.free(made.cell);
    heap.free(made.object);
    EXPECT_EQ(heap.liveEntryCount(), 0);
}

TEST_F(HeapObjectsTest, HashStateIsReleasedWithItsEntry) {
    TInt32 ref = heap.createObject<HashObject>(17);
    const TUint8 abc[] = {'a', 'b', 'c'};
    heap.object<HashObject>(ref, HashObject::kHeapType)->addData(abc, 3);
    Vec<TUint8> digest = heap.object<HashObject>(ref, HashObject::kHeapType)->digest();
    // The first and last bytes of the "abc" digest, 0xBA and 0xAD, match the published vector.
    EXPECT_EQ(digest[0], 0xBA);
    EXPECT_EQ(digest[31], 0xAD);
    // Unreachable: the collector frees it and its digest state (the leak checker watches).
    heap.collect();
    EXPECT_EQ(heap.liveEntryCount(), 0);
}

TEST_F(HeapObjectsTest, KeyEventHoldsItsFieldsAndText) {
    TInt32 ref =
        heap.createObject<Vantel::KeyEvent>(Vantel::KeyEvent::kHeapType, 0x01000001, 36, 0, CAppsString("\xe9t\xe9"));
    // The entry's gcCode is GC_CODE_WORDS even though the object was created with
    // KeyEvent::kHeapType, and the lookup below uses that code.
    EXPECT_EQ(HeapEntry::ofReference(ref)->gcCode, GC_CODE_WORDS);
    const Vantel::KeyEvent* k = heap.object<Vantel::KeyEvent>(ref, GC_CODE_WORDS);
    EXPECT_EQ(k->keyCode(), 0x01000001);
    EXPECT_EQ(k->scanCode(), 36);
    EXPECT_EQ(k->modifiers(), 0);
    // Each byte of the text becomes a unit of the same value, and the expected array ends with a 0
    // unit.
    const TUint16 expected[] = {0xE9, 't', 0xE9, 0};
    EXPECT_TRUE(k->text().equals(expected));
    // The text is held outside the heap entry, so it is counted in outsideHeapSize.
    EXPECT_GT(k->outsideHeapSize(), 0);
    heap.free(ref);
}

TEST_F(HeapObjectsTest, TouchesAsValuesAndAsObjects) {
    Touch none;
    EXPECT_EQ(none.id(), -1);
    EXPECT_EQ(none.x(), 0);
    EXPECT_EQ(none.state(), 0);

    // The main view's container holds points by value.
    Vec<Touch> points;
    points.append(Touch(3, 10, 20, Touch::Pressed));
    points.append(Touch(4, -5, 7, Touch::Stationary));
    // Growing the Vec fills the new slot with a default Touch, seen below through its id of -1.
    points.resize(3);
    EXPECT_EQ(points[1].x(), -5);
    EXPECT_EQ(points[2].id(), -1);

    const Touch& p = points[1];
    TInt32 ref = heap.createObject<Touch>(Touch::kHeapType, p.id(), p.x(), p.y(), p.state());
    const Touch* t = heap.object<Touch>(ref, GC_CODE_WORDS);
    EXPECT_EQ(t->id(), 4);
    EXPECT_EQ(t->y(), 7);
    // Touch::Stationary is stored as state 4, the same number stateOf gives for
    // Qt::TouchPointStationary.
    EXPECT_EQ(t->state(), 4);
    heap.free(ref);
}

TEST(Touch, StatesOfQtTouchPoints) {
    // Maps Qt's touch point states, in order, to 1 through 4.
    EXPECT_EQ(Touch::stateOf(Qt::TouchPointPressed), 1);
    EXPECT_EQ(Touch::stateOf(Qt::TouchPointMoved), 2);
    EXPECT_EQ(Touch::stateOf(Qt::TouchPointReleased), 3);
    EXPECT_EQ(Touch::stateOf(Qt::TouchPointStationary), 4);
}

}  // namespace
