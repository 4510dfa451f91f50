#pragma once
// Base of every native object that lives in the VM heap. The heap constructs
// such objects in place, calls markChildren during a collection and runs the
// destructor when it frees the entry.
#include "Types.h"
#include "Vec.h"

class GCObject {
public:
    virtual ~GCObject() = default;
    // Appends the references (entry data addresses) this object holds.
    virtual void markChildren(Vec<TInt32>& markStack) { (void)markStack; }
    // Bytes this object owns outside the heap (pixel buffers and the like).
    virtual TInt32 outsideHeapSize() const { return 0; }
};
