#pragma once
// Operand-stack helpers for the native groups that the client machine handles
// itself (Debug, System): taking arguments, leaving results, reading string
// arguments and refusing unknown indices.
#include "ErrorHandling.h"
#include "Heap.h"
#include "OString.h"
#include "VMState.h"

namespace HostNatives {

inline TInt32 pop(VMState* state) {
    return state->stack[state->stackTop--];
}

inline void push(VMState* state, TInt32 value) {
    state->stack[++state->stackTop] = value;
}

// The string a string value (a pointer cell referring to a string object)
// holds; null for a null value or a cell holding 0. Anything else that is not
// a string value throws code 11.
inline const OString* stringArgument(VMHeap& heap, TInt32 cell) {
    if (cell == 0) return nullptr;
    HeapEntry* entry = heap.liveEntry(cell);
    if (entry->gcData != 0 || entry->gcCode != GC_CODE_POINTER_CELL || entry->size < 4)
        ErrorHandling::throwError(ErrorHandling::Runtime, "string argument is not a string value");
    const TInt32 object = entry->words()[0];
    return object ? heap.object<OString>(object, GC_CODE_STRING) : nullptr;
}

// As stringArgument, but null throws code 1.
inline const OString& requiredString(VMHeap& heap, TInt32 cell) {
    const OString* text = stringArgument(heap, cell);
    if (!text) ErrorHandling::throwError(ErrorHandling::NullPointer, "NULL pointer");
    return *text;
}

// A new string value holding `text`.
inline TInt32 newString(VMHeap& heap, const OString& text) {
    return heap.allocateString(text).cell;
}

// Code 10 with the group's prefix and the index in decimal.
[[noreturn]] inline void unknownIndex(const char* prefix, TInt32 index) {
    OString detail(prefix);
    detail.append(OString::fromInt(index));
    ErrorHandling::throwError(ErrorHandling::VM, detail);
}

}  // namespace HostNatives
