// ZLib::compress and ZLib::unCompress beside calling zlib directly (compress2
// and uncompress) on the same 64 MiB buffer at the same level.
//
// Argument 0: text-like data (deflate shrinks it to about a third);
// argument 1: highly repetitive data (about 1:150), which makes the output
// of ZLib::unCompress outgrow its first estimate several times.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <memory>

#include "Compress.h"

namespace {

// 64 << 20 = 67108864 bytes, the size of each input.
constexpr int kSize = 64 << 20;
constexpr int kLevel = 6;

// The text is deterministic: a fixed-seed xorshift generator picks each word from bits 8 and up.
// In a quarter of the steps, when the two low bits are 0, a number below 100000 replaces the word.
// Copying stops at exactly kSize, cutting the last word if needed.
Vec<signed char> makeText() {
    static const char* const words[] = {"alpha ", "beta ",   "gamma ", "delta ", "node ",   "value ", "trace ",
                                        "call ",  "return ", "heap ",  "stack ", "string ", "\n",     "; "};
    Vec<signed char> bytes;
    bytes.reserve(kSize);
    TUint32 state = 2463534242u;
    while (bytes.size() < kSize) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Room for five digits, a space and the terminating zero.
        char number[12];
        const char* word = words[(state >> 8) % 14];
        if ((state & 3) == 0) {
            std::snprintf(number, sizeof number, "%u ", (state >> 12) % 100000);
            word = number;
        }
        for (const char* p = word; *p && bytes.size() < kSize; ++p) bytes.append(*p);
    }
    return bytes;
}

Vec<signed char> makeRepetitive() {
    Vec<signed char> bytes;
    bytes.resize(kSize);
    // Every byte is zero except each 4096th, which holds the page index i >> 12 cut to its low
    // eight bits by the cast: i = 8192 gives 2.
    for (int i = 0; i < kSize; i += 4096) bytes[i] = static_cast<signed char>(i >> 12);
    return bytes;
}

// Both buffers are built on the first call, whichever kind it asks for, and kept for the rest of
// the process.
const Vec<signed char>& input(int kind) {
    static const Vec<signed char> text = makeText();
    static const Vec<signed char> repetitive = makeRepetitive();
    return kind == 0 ? text : repetitive;
}

const Vec<signed char>& compressedInput(int kind) {
    // An empty entry means not yet compressed: each kind is compressed once at kLevel on first
    // request and then reused.
    static Vec<signed char> compressed[2];
    if (compressed[kind].isEmpty()) ZLib::compress(input(kind), compressed[kind], kLevel);
    return compressed[kind];
}

void report(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * TInt64(kSize));
    // The ratio comes from the cached compressed input, so for BM_ZLibCompress the first call here
    // may do that compression after the timed loop.
    state.counters["ratio"] = double(kSize) / compressedInput(int(state.range(0))).size();
}

void BM_ZLibCompress(benchmark::State& state) {
    const Vec<signed char>& in = input(int(state.range(0)));
    for (auto _ : state) {
        Vec<signed char> out;
        if (!ZLib::compress(in, out, kLevel)) state.SkipWithError("compress failed");
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}

void BM_ZlibCompress2(benchmark::State& state) {
    const Vec<signed char>& in = input(int(state.range(0)));
    for (auto _ : state) {
        // compressBound is the worst-case output size, so one buffer always suffices; compress2
        // lowers length to the size written.
        uLongf length = compressBound(uLong(kSize));
        std::unique_ptr<Bytef[]> out(new Bytef[length]);
        if (compress2(out.get(), &length, reinterpret_cast<const Bytef*>(in.data()), uLong(kSize), kLevel) != Z_OK)
            state.SkipWithError("compress2 failed");
        benchmark::DoNotOptimize(out.get());
    }
    report(state);
}

void BM_ZLibUnCompress(benchmark::State& state) {
    const Vec<signed char>& in = compressedInput(int(state.range(0)));
    for (auto _ : state) {
        Vec<signed char> out;
        // The run also fails if the output is not exactly kSize bytes.
        if (!ZLib::unCompress(in, out) || out.size() != kSize) state.SkipWithError("unCompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}

// zlib's uncompress is told the size of the result; ZLib::unCompress is not.
void BM_ZlibUncompress(benchmark::State& state) {
    const Vec<signed char>& in = compressedInput(int(state.range(0)));
    for (auto _ : state) {
        uLongf length = kSize;
        std::unique_ptr<Bytef[]> out(new Bytef[length]);
        if (uncompress(out.get(), &length, reinterpret_cast<const Bytef*>(in.data()), uLong(in.size())) != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.get());
    }
    report(state);
}

}  // namespace

// MinTime(3) runs each case for at least three seconds; Arg(0) is the text input and Arg(1) the
// repetitive one.
BENCHMARK(BM_ZLibCompress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ZlibCompress2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ZLibUnCompress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ZlibUncompress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);

BENCHMARK_MAIN();
