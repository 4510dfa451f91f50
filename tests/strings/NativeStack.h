#pragma once
// A real machine's operand stack prepared for calling a native family
// directly: arguments are pushed as bytecode pushes them, the family runs,
// and what it left on the stack or in the heap is read back.
#include <QString>
#include <string>
#include <vector>

#include "InterpreterTestSupport.h"
#include "NativeArguments.h"
#include "OVector.h"

class NativeStack {
public:
    TestMachine vm;

    VMState& state() { return vm.state(); }
    VMHeap& heap() { return vm.heap(); }
    TInt32 top() { return state().stackTop; }
    TInt32 slot(TInt32 i) { return state().stack[i]; }
    void clear() { state().stackTop = -1; }
    void push(TInt32 value) { state().stack[++state().stackTop] = value; }

    // A string value as bytecode holds one: a pointer cell referring to a new string object.
    TInt32 newString(const std::string& utf8) {
        return heap().allocateString(OString::fromQString(QString::fromUtf8(utf8.data(), int(utf8.size())))).cell;
    }
    // An empty pointer cell: the target of a constructor.
    TInt32 newCell(TInt32 word = 0) {
        const TInt32 cell = heap().allocateWords(1, GC_CODE_POINTER_CELL);
        HeapEntry::ofReference(cell)->words()[0] = word;
        return cell;
    }
    static TInt32 cellWord(TInt32 cell) { return HeapEntry::ofReference(cell)->words()[0]; }

    OString& stringIn(TInt32 cell) { return *heap().object<OString>(cellWord(cell), GC_CODE_STRING); }
    std::string text(TInt32 cell) { return stringIn(cell).toUtf8String(); }

    // Arrays that natives return come in holders: the array, then the element size.
    std::vector<std::string> stringsInArray(TInt32 holder) {
        EXPECT_EQ(heap().liveEntry(holder)->gcCode, GC_CODE_OBJECT_ARRAY_HOLDER);
        EXPECT_EQ(HeapEntry::ofReference(holder)->words()[1], 4);
        const OIntVector& array = *heap().object<OIntVector>(cellWord(holder), GC_CODE_NATIVE);
        std::vector<std::string> result;
        for (const auto& element : array.elements()) result.push_back(text(element.values[0]));
        return result;
    }
    std::vector<TUint8> bytesInArray(TInt32 holder) {
        EXPECT_EQ(heap().liveEntry(holder)->gcCode, GC_CODE_ARRAY_HOLDER);
        EXPECT_EQ(HeapEntry::ofReference(holder)->words()[1], 1);
        const OByteVector& array = *heap().object<OByteVector>(cellWord(holder), GC_CODE_NATIVE);
        std::vector<TUint8> result;
        for (const auto& element : array.elements()) result.push_back(TUint8(element.values[0]));
        return result;
    }
    // A byte array argument.
    TInt32 newBytes(const std::vector<TUint8>& bytes) {
        return NativeArrays::newByteArray(heap(), bytes.data(), TInt32(bytes.size()));
    }
};
