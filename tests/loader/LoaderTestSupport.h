#pragma once
// Shared pieces of the loader tests: a heap that records what the loader asks
// of it, image files assembled at build time, and a snapshot of the tables.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HeapAllocator.h"
#include "ImageModel.h"
#include "VirtualMachine.h"

class RecordingHeap : public HeapAllocator {
public:
    struct Allocation {
        TInt32 words;
        TInt32 heapType;
    };
    std::vector<Allocation> allocations;
    std::vector<TInt32> roots;

    TInt32 allocateWords(TInt32 words, TInt32 heapType) override {
        allocations.push_back({words, heapType});
        return 0x1000 + 0x100 * TInt32(allocations.size());
    }
    void addRoot(TInt32 reference) override { roots.push_back(reference); }
};

// A machine for loading only: natives are never called. `globalBlocks` (null:
// the machine's own heap) receives the global data blocks.
class LoaderMachine : public VirtualMachine {
public:
    explicit LoaderMachine(HeapAllocator* globalBlocks) : VirtualMachine(globalBlocks) {}
    void nativeCall(TInt32, TInt32) override { ADD_FAILURE() << "native call while loading"; }
    void extensionNativeCall(TInt32, TInt32) override { ADD_FAILURE() << "extension call while loading"; }
};

// An image assembled from tests/loader/images at build time.
inline std::vector<uint8_t> imageFile(const std::string& name) {
    std::ifstream in(std::string(MCB_TEST_BINARY_DIR) + "/images/" + name + ".mcb", std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline TInt32 loadBytes(VirtualMachine& vm, const char* name, const std::vector<uint8_t>& bytes) {
    return vm.load(CAppsString(name), bytes.data(), TInt32(bytes.size()));
}

// An image with the given code and nothing else.
inline McbImage::Image codeImage(std::vector<uint8_t> code) {
    McbImage::Image image;
    image.identifier = "t";
    image.code = std::move(code);
    return image;
}

inline std::string utf8(const OString& s) {
    return s.toUtf8String();
}
inline std::u16string units(const OString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.units()), size_t(s.length()));
}

// Everything a load can change, for checking that a load changed nothing.
struct TableSnapshot {
    std::vector<TInt32> sizes;
    std::vector<char> code;

    explicit TableSnapshot(const VirtualMachine& vm) {
        sizes = {vm.images().size(),
                 vm.exports().size(),
                 vm.classReferenceOffsets().size(),
                 vm.classArrayOffsets().size(),
                 vm.classArrayFlags().size(),
                 vm.classParents().size(),
                 vm.classExceptionParents().size(),
                 vm.methods().size(),
                 vm.strings().size(),
                 vm.globalBlocks().size(),
                 vm.highestClassNumber()};
        for (const VirtualMachine::ExportedMethod& e : vm.exports()) sizes.push_back(e.entries.size());
        code.assign(vm.code().begin(), vm.code().end());
    }
    bool operator==(const TableSnapshot& other) const { return sizes == other.sizes && code == other.code; }
};
