// Feeds arbitrary bytes to the image loader. Loading must either succeed with
// consistent tables or throw the runtime's error; a second load under the same
// name must change nothing, and one under another name must get fresh bases.
#include <cstddef>
#include <cstdint>

#include "ErrorHandling.h"
#include "HeapAllocator.h"
#include "Instructions.h"
#include "VirtualMachine.h"

namespace {

// Hands out references without allocating, so that any global size is cheap.
class CountingHeap : public HeapAllocator {
public:
    TInt32 allocateWords(TInt32 words, TInt32 heapType) override {
        MCB_ASSERT(words >= 0 && heapType == 1);
        return ++mNext;
    }
    void addRoot(TInt32 reference) override { MCB_ASSERT(reference > 0 && reference <= mNext); }

private:
    TInt32 mNext = 0;
};

// Loads only: natives are never called.
class LoaderMachine : public VirtualMachine {
public:
    explicit LoaderMachine(HeapAllocator* globalBlocks) : VirtualMachine(globalBlocks) {}
    void nativeCall(TInt32, TInt32) override { MCB_ASSERT(false); }
    void extensionNativeCall(TInt32, TInt32) override { MCB_ASSERT(false); }
};

struct Sizes {
    TInt32 images, exports, classes, methods, strings, code, highest;
    bool operator==(const Sizes& o) const {
        return images == o.images && exports == o.exports && classes == o.classes && methods == o.methods &&
               strings == o.strings && code == o.code && highest == o.highest;
    }
};

Sizes sizesOf(const VirtualMachine& vm) {
    return {vm.images().size(),  vm.exports().size(), vm.classParents().size(), vm.methods().size(),
            vm.strings().size(), vm.code().size(),    vm.highestClassNumber()};
}

void checkTables(const VirtualMachine& vm) {
    TInt32 classes = vm.classParents().size();
    MCB_ASSERT(vm.classReferenceOffsets().size() == classes);
    MCB_ASSERT(vm.classArrayOffsets().size() == classes);
    MCB_ASSERT(vm.classArrayFlags().size() == classes);
    MCB_ASSERT(vm.classExceptionParents().size() == classes);
    MCB_ASSERT(classes <= VirtualMachine::kClassNumberLimit);
    MCB_ASSERT(vm.globalBlocks().size() == vm.images().size());
    for (TInt32 c = 0; c < classes; ++c) {
        MCB_ASSERT(vm.classArrayOffsets()[c].size() == vm.classArrayFlags()[c].size());
        MCB_ASSERT(vm.classParents()[c] < classes);
        // Every parent chain ends.
        TInt32 steps = 0;
        for (TInt32 k = c; k >= 0; k = vm.classParents()[k]) MCB_ASSERT(++steps <= classes);
    }
    // Every loaded instruction is in the table and lies wholly inside the code.
    const Vec<char>& code = vm.code();
    for (TInt32 pc = 0; pc < code.size();) {
        const InstructionInfo& info = instructionInfo(TUint8(code[pc]));
        MCB_ASSERT(info.isDefined() && info.length <= code.size() - pc);
        pc += info.length;
    }
}

bool tryLoad(VirtualMachine& vm, const char* name, const uint8_t* data, size_t size) {
    Sizes before = sizesOf(vm);
    try {
        vm.load(CAppsString(name), data, TInt32(size));
        return true;
    } catch (const ErrorHandlingException&) {
        MCB_ASSERT(sizesOf(vm) == before);  // a failed load leaves nothing behind
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    CountingHeap heap;
    LoaderMachine vm(&heap);
    if (!tryLoad(vm, "first", data, size)) return 0;
    checkTables(vm);

    Sizes loaded = sizesOf(vm);
    MCB_ASSERT(tryLoad(vm, "first", data, size));
    MCB_ASSERT(sizesOf(vm) == loaded);

    // Under another name the image gets fresh bases, which may push its class
    // numbers past the limit; either way the tables stay consistent.
    if (tryLoad(vm, "second", data, size)) {
        MCB_ASSERT(vm.images().size() == 2);
        MCB_ASSERT(vm.images()[1].codeBase == loaded.code);
        MCB_ASSERT(vm.classParents().size() >= loaded.classes);
    }
    checkTables(vm);
    ErrorHandling::clear();
    return 0;
}
