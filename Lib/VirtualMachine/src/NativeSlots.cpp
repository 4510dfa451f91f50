/*
 * Implements NativeCall's argument checks and result writing, and the helpers that give natives
 * new arrays. A NativeCall fixes the first argument's slot once. Results overwrite slots from
 * there, and only then does finish set stackTop, so the arguments stay in place until a result is
 * written. Object arguments are resolved through referencedWord in two null-checked steps. A new
 * array is a vector object plus a two-word holder whose first word refers to it and whose second
 * gives the element size.
 */
#include "NativeSlots.h"

#include <cstring>

#include "ErrorHandling.h"
#include "VmMemory.h"

namespace {

[[noreturn]] void nullPointer() {
    ErrorHandling::throwError(ErrorHandling::NullPointer, "NULL pointer");
}

// The element size an array holder records for each kind of array.
constexpr TInt32 kByteElementSize = 1;
constexpr TInt32 kWordElementSize = 4;

template <class Vector>
Vector& newArray(VMHeap& heap, TInt32 holderType, TInt32 elementSize, TInt32& holder) {
    const TInt32 array = heap.createObject<Vector>(GC_CODE_NATIVE, heap);
    // Allocation never collects, so the array cannot be lost before the holder refers to it.
    holder = heap.allocate(8, 0, holderType);
    TInt32* words = HeapEntry::ofReference(holder)->words();
    words[0] = array;
    words[1] = elementSize;
    return *heap.object<Vector>(array, GC_CODE_NATIVE);
}

}  // namespace

NativeCall::NativeCall(VMState* state, TInt32 count)
    : mState(state), mFirst(state->stackTop - count + 1), mCount(count) {
    // With stackTop 5 and count 3, mFirst is 3 and the arguments are slots 3 to 5; with stackTop
    // 1, the same count gives -1 and throws.
    if (mFirst < 0) ErrorHandling::throwError(ErrorHandling::Runtime, "operand stack underflow");
}

TInt32 NativeCall::referencedWord(TInt32 reference) {
    if (reference == 0) nullPointer();
    const TInt32 word = *VmMemory::readable<TInt32>(VmWord(reference));
    if (word == 0) nullPointer();
    return word;
}

void NativeCall::checkTarget(TInt32 i) const {
    const TInt32 target = (*this)[i];
    if (target == 0) nullPointer();
    // Called only for the check that VmMemory::writable makes; the pointer it returns is not kept.
    VmMemory::writable<TInt32>(VmWord(target));
}

void NativeCall::storeInTarget(TInt32 i, TInt32 reference) const {
    checkTarget(i);
    *VmMemory::toPointer<TInt32>(VmWord((*this)[i])) = reference;
}

TInt32 NativeCall::result(TInt32 value) {
    // With mFirst 3, result(v) writes slot 3 and finish(1) sets stackTop to 3, which drops the
    // other arguments.
    mState->stack[mFirst] = value;
    return finish(1);
}

TInt32 NativeCall::result(TInt32 first, TInt32 second) {
    mState->stack[mFirst] = first;
    mState->stack[mFirst + 1] = second;
    return finish(2);
}

TInt32 NativeCall::resultString(const OString& text) {
    return result(heap().allocateString(text).cell);
}

TInt32 NativeCall::finish(TInt32 slots) {
    // For arguments that start at slot 3, none() gives stackTop 2, so every argument is popped.
    mState->stackTop = mFirst + slots - 1;
    return mState->stackTop;
}

void unknownNative(const char* prefix, TInt32 index) {
    OString detail(prefix);
    detail.append(OString::fromInt(index));
    ErrorHandling::throwError(ErrorHandling::VM, detail);
}

namespace NativeArrays {

TInt32 newByteArray(VMHeap& heap, const TUint8* bytes, TInt32 count) {
    TInt32 holder = 0;
    OByteVector& array = newArray<OByteVector>(heap, GC_CODE_ARRAY_HOLDER, kByteElementSize, holder);
    if (count > 0) {
        // A count of zero or below leaves the array empty and copies nothing.
        array.elements().resize(count);
        std::memcpy(array.elements().data(), bytes, size_t(count));
    }
    return holder;
}

TInt32 newObjectArray(VMHeap& heap, const Vec<TInt32>& references) {
    TInt32 holder = 0;
    OIntVector& array = newArray<OIntVector>(heap, GC_CODE_OBJECT_ARRAY_HOLDER, kWordElementSize, holder);
    if (!references.isEmpty()) {
        array.elements().resize(references.size());
        std::memcpy(array.elements().data(), references.data(), size_t(references.size()) * sizeof(TInt32));
    }
    return holder;
}

ByteView bytesOf(const NativeCall& call, TInt32 i) {
    const OByteVector& array = call.object<OByteVector>(i, GC_CODE_NATIVE);
    // The view points into the array's own buffer; no bytes are copied.
    return ByteView{reinterpret_cast<const TUint8*>(array.elements().data()), array.count()};
}

}  // namespace NativeArrays
