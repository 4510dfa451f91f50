#pragma once
// Shared pieces of the heap tests: class tables built by the test, a heap over
// them, a native object that counts its destructions, and an array object.
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <utility>

#include "ErrorAssertions.h"
#include "GCArray.h"
#include "Heap.h"
#include "HeapVecAllocator.h"

struct ClassTables {
    Vec<Vec<int>> referenceOffsets;
    Vec<Vec<int>> arrayOffsets;
    Vec<Vec<char>> arrayFlags;

    // Adds a class with the given reference words and array variables (word, elements are references).
    TInt32 add(std::initializer_list<int> references, std::initializer_list<std::pair<int, bool>> arrays = {}) {
        Vec<int> refs, arrayWords;
        Vec<char> flags;
        for (int r : references) refs.append(r);
        for (auto& a : arrays) {
            arrayWords.append(a.first);
            flags.append(a.second ? char(0xFF) : char(0));
        }
        referenceOffsets.append(refs);
        arrayOffsets.append(arrayWords);
        arrayFlags.append(flags);
        return referenceOffsets.size() - 1;
    }
};

// A native object that counts its destructions and reports the references it is given.
class Probe : public GCObject {
public:
    explicit Probe(int* destructions, std::initializer_list<TInt32> children = {}, TInt32 outside = 0)
        : mDestructions(destructions), mOutside(outside) {
        for (TInt32 c : children) mChildren.append(c);
    }
    ~Probe() override { ++*mDestructions; }
    void markChildren(Vec<TInt32>& markStack) override {
        for (TInt32 c : mChildren) markStack.append(c);
    }
    TInt32 outsideHeapSize() const override { return mOutside; }

private:
    int* mDestructions;
    Vec<TInt32> mChildren;
    TInt32 mOutside;
};

// An array object whose elements live in a heap entry, as the vector classes keep them.
class TestArray : public GCArray {
public:
    explicit TestArray(VMHeap& heap) : mAllocator(heap), mElements(&mAllocator) {}
    void append(TInt32 value) { mElements.append(value); }
    void forceCount(TInt32 count) { mForcedCount = count; }
    TInt32 elementCount() const override { return mForcedCount != INT_MIN ? mForcedCount : mElements.size(); }
    TInt32 elementBlock() const override { return HeapVecAllocator<TInt32>::referenceOf(mElements.data()); }

private:
    HeapVecAllocator<TInt32> mAllocator;
    Vec<TInt32> mElements;
    TInt32 mForcedCount = INT_MIN;
};

class HeapTest : public ::testing::Test {
protected:
    explicit HeapTest(TInt32 poolSize = VMHeap::kDefaultPoolSize)
        : heap(nullptr, tables.referenceOffsets, tables.arrayOffsets, tables.arrayFlags, poolSize) {}

    static HeapEntry* entryOf(TInt32 reference) { return HeapEntry::ofReference(reference); }
    static TInt32* wordsOf(TInt32 reference) { return entryOf(reference)->words(); }

    bool isLive(TInt32 reference) {
        try {
            heap.liveEntry(reference);
            return true;
        } catch (const ErrorHandlingException&) {
            return false;
        }
    }
    // A class-typed object of `words` words.
    TInt32 newObject(TInt32 classNumber, TInt32 words) {
        TInt32 reference = heap.allocateWords(words, GC_CODE_CLASS_OBJECT);
        wordsOf(reference)[0] = classNumber;
        return reference;
    }
    TInt32 newCell(TInt32 target) {
        TInt32 cell = heap.allocateWords(1, GC_CODE_POINTER_CELL);
        wordsOf(cell)[0] = target;
        return cell;
    }

    // Counts destructions of objects that may stay in the heap until the
    // fixture ends: it must outlive the heap, which destroys them.
    int destroyed = 0;
    ClassTables tables;  // before the heap, which refers to it
    VMHeap heap;
};
