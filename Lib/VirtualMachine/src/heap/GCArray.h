#pragma once
// What the collector needs to know of an array object (the vector classes):
// its element count and the plain heap entry holding its elements. Elements
// live in a data-region entry because bytecode reads and writes them.
//
// An array variable (two words: array reference, element size) is marked by
// marking the array, its element block and, for arrays of references, every
// non-zero element word.
#include "GCObject.h"

class GCArray : public GCObject {
public:
    virtual TInt32 elementCount() const = 0;
    // Reference of the entry holding the elements; 0 when there is none.
    virtual TInt32 elementBlock() const = 0;

    // Keeps the element block alive when the array is reached other than
    // through an array variable (a pointer cell, a native object).
    void markChildren(Vec<TInt32>& markStack) override {
        if (TInt32 block = elementBlock()) markStack.append(block);
    }
};
