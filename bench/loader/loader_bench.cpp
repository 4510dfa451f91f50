// Loads a generated image of more than 16 MiB (many exports, classes, methods,
// strings and code) and, for comparison, merely reads the same file.
// Both report bytes per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "HeapAllocator.h"
#include "ImageModel.h"
#include "VirtualMachine.h"

namespace {

// Returns 1, 2, 3 and so on for successive allocations, ignoring the requested sizes, and keeps no
// roots, so no block memory is allocated through it.
class CountingHeap : public HeapAllocator {
public:
    TInt32 allocateWords(TInt32, TInt32) override { return ++mNext; }
    void addRoot(TInt32) override {}

private:
    TInt32 mNext = 0;
};

// Loads only: natives are never called.
class LoaderMachine : public VirtualMachine {
public:
    explicit LoaderMachine(HeapAllocator* globalBlocks) : VirtualMachine(globalBlocks) {}
    void nativeCall(TInt32, TInt32) override {}
    void extensionNativeCall(TInt32, TInt32) override {}
};

// Appends v in little-endian order: 0x01020304 gives 04 03 02 01.
void put32(std::vector<uint8_t>& code, int32_t v) {
    for (int i = 0; i < 4; ++i) code.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

// Every value depends only on loop indices, so each call builds the same image. Indices taken
// modulo kStrings, kClasses, kMethods and kVirtual keep each operand inside its table.
McbImage::Image generate() {
    constexpr int kClasses = 30000, kMethods = 100000, kStrings = 200000, kDirect = 20000, kVirtual = 5000,
                  kBodies = 200000;
    McbImage::Image image;
    image.identifier = "loader-bench";
    image.widths = {{4, 4, 2, 1, 1, 1, 1, 1, 1}};
    image.globalDataSize = 4096;
    for (int i = 0; i < kClasses; ++i) {
        McbImage::ClassDef c;
        c.width = 1;
        c.references = std::vector<uint32_t>{1, 2, uint32_t(3 + i % 5)};
        c.arrays = std::vector<McbImage::ArrayField>{{0xFF, 8}, {0x00, 10}};
        if (i > 0) {
            c.hasParent = 1;
            // Class i names class i / 2 as parent, which is always an earlier class, so chains end
            // at class 0: 7, 3, 1, 0.
            c.parent = uint32_t(i / 2);
        }
        image.classes.push_back(std::move(c));
    }
    for (int i = 0; i < kMethods; ++i) {
        McbImage::MethodDef m;
        m.width = 1;
        m.parameterWords = uint32_t(i % 4);
        m.firstReferences = std::vector<uint32_t>{0, 1};
        m.firstArrays = std::vector<McbImage::ArrayField>{{0xFF, 2}};
        m.resultWords = 1;
        m.localWords = uint32_t(i % 7);
        m.secondReferences = std::vector<uint32_t>{3};
        image.methods.push_back(std::move(m));
    }
    for (int i = 0; i < kStrings; ++i) image.strings.push_back("string \xC3\xA9\xE2\x82\xAC " + std::to_string(i));
    for (int i = 0; i < kDirect; ++i)
        image.directExports.push_back({"<app>.method" + std::to_string(i), uint32_t(i * 50), uint32_t(i)});
    for (int i = 0; i < kVirtual; ++i) {
        McbImage::VirtualExport v{"<shape>.virtual" + std::to_string(i), {}};
        for (int k = 0; k < 4; ++k) v.entries.push_back({uint32_t((i + k) % kClasses), uint32_t(i * 50), uint32_t(i)});
        image.virtualExports.push_back(std::move(v));
    }
    // Method bodies of 50 bytes, each with every relocated kind of operand.
    std::vector<uint8_t>& code = image.code;
    for (int i = 0; i < kBodies; ++i) {
        code.insert(code.end(), {1, 0xFE, 10, 0, 25});  // PUSH_SLOT8, PUSH_GLOBALS, PUSH_STRING
        put32(code, i % kStrings);
        code.push_back(27);  // SET_CLASS
        put32(code, i % kClasses);
        code.push_back(119);  // CALL
        put32(code, (i / 2) * 50);
        put32(code, i % kMethods);
        code.push_back(120);  // VCALL
        put32(code, i % kVirtual);
        code.insert(code.end(), {30, 8, 10, 47, 106, 19, 0xF0, 0xFF});  // NATIVE, ADD, PUSH_TRUE, JZ16
        code.push_back(121);                                            // RETURN
        put32(code, 1);
        put32(code, 2);
    }
    return image;
}

const std::string& imagePath() {
    // The lambda initializes a function-local static, so the image is generated and written once,
    // on the first call. Later calls, from either benchmark, return the same path, and the file
    // stays in P_tmpdir.
    static const std::string path = [] {
        std::vector<uint8_t> bytes = McbImage::writeImage(generate());
        std::string p = std::string(P_tmpdir) + "/loader_bench.mcb";
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::fprintf(stderr, "generated %s: %.1f MiB\n", p.c_str(), double(bytes.size()) / (1 << 20));
        return p;
    }();
    return path;
}

// Reads the whole file into a byte array, as the client does before loading.
Vec<signed char> readFile(const std::string& path) {
    // Opening at the end makes tellg the file size; the read then starts again from offset 0.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    Vec<signed char> bytes;
    bytes.resize(TInt32(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    return bytes;
}

void BM_ReadImageFile(benchmark::State& state) {
    const std::string& path = imagePath();
    TInt64 bytes = 0;
    for (auto _ : state) {
        Vec<signed char> file = readFile(path);
        benchmark::DoNotOptimize(file.data());
        bytes += file.size();
    }
    state.SetBytesProcessed(bytes);
}

void BM_LoadImage(benchmark::State& state) {
    // The file is read once, outside the timed loop, so this benchmark times the load from memory
    // while BM_ReadImageFile times the read.
    const Vec<signed char> file = readFile(imagePath());
    TInt64 bytes = 0;
    for (auto _ : state) {
        // The heap is declared before the machine and outlives it, since the machine is deleted at
        // the end of the same iteration. A fresh pair each iteration gives every load an empty
        // machine.
        CountingHeap heap;
        auto* vm = new LoaderMachine(&heap);
        TInt32 index = vm->load(CAppsString("index.mcb"), file);
        benchmark::DoNotOptimize(index);
        bytes += file.size();
        // Deleting the machine is paused out, so only its construction and the load are timed.
        state.PauseTiming();
        delete vm;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
}

}  // namespace

BENCHMARK(BM_ReadImageFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadImage)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
