#pragma once
// The argument slots of one native call and the ways a native leaves its
// result, shared by the string, encoder, date-time, hash, key-event and touch
// families.
//
// Arguments lie on top of the operand stack in call order, the last one
// topmost. A native reads them in place, writes its result into the slot of
// the first argument and only then lowers the stack top, so that a failure
// leaves the stack as it was.
//
// An object argument is a reference to a word (a pointer cell, or any other
// word bytecode may address) that holds the object's reference; both must be
// non-null ("NULL pointer", code 1), the word must lie in VM memory and the
// object must be a live heap entry of the expected type and class (code 11).
#include <utility>

#include "Heap.h"
#include "OString.h"
#include "OVector.h"
#include "VMState.h"
#include "Vec.h"

class NativeCall {
public:
    // The `count` topmost slots are the arguments; a stack holding fewer
    // throws code 11 "operand stack underflow".
    NativeCall(VMState* state, TInt32 count);

    TInt32 count() const { return mCount; }
    // Argument i (0 is the first, lowest slot).
    TInt32 operator[](TInt32 i) const {
        MCB_ASSERT(i >= 0 && i < mCount);
        return mState->stack[mFirst + i];
    }
    // A character argument: the code unit in the low half of the slot.
    TUint16 character(TInt32 i) const { return TUint16((*this)[i] & 0xFFFF); }
    VMHeap& heap() const { return *mState->heap; }

    // The object that argument i refers to through its pointer cell.
    template <class T>
    T& object(TInt32 i, TInt32 heapType) const {
        return *heap().object<T>(referencedWord((*this)[i]), heapType);
    }
    OString& string(TInt32 i) const { return object<OString>(i, GC_CODE_STRING); }
    // The reference that argument i's pointer cell holds (the object itself).
    TInt32 objectReference(TInt32 i) const { return referencedWord((*this)[i]); }
    // Stores `reference` into the word that argument i (a target) refers to.
    void storeInTarget(TInt32 i, TInt32 reference) const;
    // Checks that argument i is a target that can be written, before the
    // object for it is made.
    void checkTarget(TInt32 i) const;
    // A constructor: the target (argument 0) receives a new T; pops every argument.
    template <class T, class... Args>
    TInt32 constructInTarget(TInt32 heapType, Args&&... args) {
        checkTarget(0);
        storeInTarget(0, heap().template createObject<T>(heapType, std::forward<Args>(args)...));
        return none();
    }

    // ---- Results; each lowers the stack top and returns it.
    // Pops every argument.
    TInt32 none() { return finish(0); }
    // Leaves the first slot as it is.
    TInt32 keep() { return finish(1); }
    TInt32 result(TInt32 value);
    TInt32 result(bool value) { return result(TInt32(value ? 1 : 0)); }
    // Two result slots; from a single argument the stack grows by one (the
    // guard words behind the stack take it, and the interpreter checks the
    // top it finds after the call).
    TInt32 result(TInt32 first, TInt32 second);
    // A new string (object and pointer cell).
    TInt32 resultString(const OString& text);

    // The word a reference refers to, both checked as described above.
    static TInt32 referencedWord(TInt32 reference);

private:
    // Leaves `slots` result slots from the first argument's slot on.
    TInt32 finish(TInt32 slots);

    VMState* mState;
    TInt32 mFirst;
    TInt32 mCount;
};

// Throws code 10 with the family's prefix and the index ("String: 54").
[[noreturn]] void unknownNative(const char* prefix, TInt32 index);

// New arrays for natives, handed to bytecode as array holders: a plain
// two-word entry holding the array reference and the element size in bytes,
// as an array variable does. A holder of heap type 7 has the collector mark
// every element, so the strings of a split stay alive however the holder is
// reached.
namespace NativeArrays {

// A new byte array holding `bytes`; returns its holder.
TInt32 newByteArray(VMHeap& heap, const TUint8* bytes, TInt32 count);
inline TInt32 newByteArray(VMHeap& heap, const Vec<TUint8>& bytes) {
    return newByteArray(heap, bytes.data(), bytes.size());
}
// A new object array holding `references`; returns its holder.
TInt32 newObjectArray(VMHeap& heap, const Vec<TInt32>& references);

// The bytes of a byte-array argument.
struct ByteView {
    const TUint8* bytes;
    TInt32 count;
};
ByteView bytesOf(const NativeCall& call, TInt32 i);

}  // namespace NativeArrays
