// Parses arbitrary bytes with the XML extension, as an application would
// (a parser for a byte array, then a parse), walks every node the document
// has, reading each text the extension offers, and moves the first node found
// to a position the input chooses. Every call must end normally or with the
// runtime's error, and the heap must stay sound for a full collection.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ErrorHandling.h"
#include "NativeArguments.h"
#include "VirtualMachine.h"
#include "XMLDll.h"

namespace {

class FuzzMachine : public VirtualMachine {
public:
    void nativeCall(TInt32, TInt32) override { ErrorHandling::throwError(ErrorHandling::VM); }
    void extensionNativeCall(TInt32, TInt32) override { ErrorHandling::throwError(ErrorHandling::VM); }
};

class Calls {
public:
    explicit Calls(FuzzMachine& vm) : mVm(vm), mXml(&vm, nullptr) {}

    // Calls an opcode with its arguments; returns its result (0 without one).
    TInt32 call(unsigned op, std::initializer_list<TInt32> arguments) {
        VMState& s = mVm.state();
        const TInt32 base = s.stackTop;
        for (TInt32 a : arguments) s.stack[++s.stackTop] = a;
        mXml.callDllNative(&s, op);
        const TInt32 result = s.stackTop > base ? s.stack[s.stackTop] : 0;
        s.stackTop = base;
        return result;
    }
    // The handles held by an object array result.
    std::vector<TInt32> handles(unsigned op, TInt32 node) {
        const OIntVector& array = *mVm.heap().object<OIntVector>(call(op, {node}), GC_CODE_NATIVE);
        std::vector<TInt32> result;
        for (TInt32 i = 0; i < array.count(); ++i) result.push_back(array.elements()[i].values[0]);
        return result;
    }

private:
    FuzzMachine& mVm;
    XMLDll mXml;
};

constexpr unsigned kParse = 2, kDocument = 3, kName = 5, kValue = 7, kType = 9, kAttributes = 14, kChildren = 15,
                   kParent = 16, kUri = 17, kPrefix = 19, kInsert = 21, kRemove = 22, kParseBytes = 26;

void exercise(FuzzMachine& vm, const uint8_t* data, size_t size) {
    Calls xml(vm);
    VMHeap& heap = vm.heap();
    const TInt32 array = NativeArrays::newByteArray(heap, data, TInt32(size));
    const TInt32 source = heap.allocateWords(1, GC_CODE_WORDS);
    const TInt32 target = heap.allocateWords(1, GC_CODE_WORDS);
    storeVariable<TInt32>(source, array);
    xml.call(kParseBytes, {target, source});
    if (xml.call(kParse, {target}) != 1) __builtin_trap();

    std::vector<TInt32> pending{xml.call(kDocument, {target})};
    std::vector<TInt32> seen;
    while (!pending.empty()) {
        const TInt32 node = pending.back();
        pending.pop_back();
        seen.push_back(node);
        for (unsigned op : {kType, kName, kValue, kUri, kPrefix, kParent}) xml.call(op, {node});
        for (TInt32 attribute : xml.handles(kAttributes, node)) seen.push_back(attribute);
        for (TInt32 child : xml.handles(kChildren, node)) pending.push_back(child);
    }
    // Moves a node chosen by the input under another, then takes it out again.
    if (seen.size() > 1 && size > 2) {
        const TInt32 parent = seen[data[0] % seen.size()];
        const TInt32 child = seen[data[1] % seen.size()];
        if (xml.call(kInsert, {parent, child, TInt32(data[2] % 4)}) == 1) xml.call(kRemove, {parent, child});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzMachine* vm = new FuzzMachine;
    vm->state().stackTop = -1;
    if (size > 0) {
        try {
            exercise(*vm, data, size);
        } catch (const ErrorHandlingException&) {
            // The runtime's own error is a legitimate outcome.
        }
    }
    vm->state().stackTop = -1;
    vm->collectGarbage();
    return 0;
}
