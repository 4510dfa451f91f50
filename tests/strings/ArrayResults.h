#pragma once
// Reading the arrays that natives hand out. A new array is delivered as the
// array's reference itself, the word that the first word of an array variable
// holds; a native that takes an array reads it through a word that holds that
// reference (an array variable, a pointer cell).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Heap.h"
#include "HeapEntry.h"
#include "NativeArguments.h"
#include "OString.h"
#include "OVector.h"

namespace ArrayResults {

// The texts of an array of string values.
inline std::vector<std::string> strings(const VMHeap& heap, TInt32 array) {
    const OIntVector& vector = *heap.object<OIntVector>(array, GC_CODE_NATIVE);
    std::vector<std::string> result;
    for (const auto& element : vector.elements()) {
        const TInt32 object = HeapEntry::ofReference(element.values[0])->words()[0];
        result.push_back(heap.object<OString>(object, GC_CODE_STRING)->toUtf8String());
    }
    return result;
}

// The bytes of a byte array.
inline std::vector<TUint8> bytes(const VMHeap& heap, TInt32 array) {
    const OByteVector& vector = *heap.object<OByteVector>(array, GC_CODE_NATIVE);
    std::vector<TUint8> result;
    for (const auto& element : vector.elements()) result.push_back(TUint8(element.values[0]));
    return result;
}

// A byte-array argument: a new pointer cell holding a new byte array.
inline TInt32 byteArgument(VMHeap& heap, const std::vector<TUint8>& values) {
    const TInt32 cell = heap.allocateWords(1, GC_CODE_POINTER_CELL);
    HeapEntry::ofReference(cell)->words()[0] = NativeArrays::newByteArray(heap, values.data(), TInt32(values.size()));
    return cell;
}

}  // namespace ArrayResults
