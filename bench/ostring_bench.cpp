// OString append and find beside QString and std::u16string on the same data.
#include <benchmark/benchmark.h>

#include <QString>
#include <string>

#include "OString.h"

namespace {

// Each append benchmark builds a string from kPieces copies of the piece, 12000 code units, and
// reports the pieces appended as items.
constexpr int kPieces = 1000;
const char16_t kPiece[] = u"lorem ipsum ";
// The piece's length without its terminating zero.
constexpr int kPieceLength = 12;

// The haystack: 64 KiB of text with the needle only at the end.
std::u16string haystackText() {
    // Chunks of 29 code units are added until there are at least 65536, which takes 2260 chunks or
    // 65540 units. The needle then brings the total to 65552, and no chunk contains it.
    std::u16string text;
    while (text.size() < 65536) text += u"abcdefghij klmnopqrst uvwxyz ";
    text += u"needle in it";
    return text;
}

void OStringAppend(benchmark::State& state) {
    // The char16_t units are reinterpreted as TUint16 for OString's constructor.
    OString piece(reinterpret_cast<const TUint16*>(kPiece), kPieceLength);
    for (auto _ : state) {
        OString s;
        for (int i = 0; i < kPieces; ++i) s.append(piece);
        // Using the length keeps the appends from being optimized away.
        benchmark::DoNotOptimize(s.length());
    }
    state.SetItemsProcessed(state.iterations() * kPieces);
}

void QStringAppend(benchmark::State& state) {
    QString piece = QString::fromUtf16(kPiece, kPieceLength);
    for (auto _ : state) {
        QString s;
        for (int i = 0; i < kPieces; ++i) s.append(piece);
        benchmark::DoNotOptimize(s.size());
    }
    state.SetItemsProcessed(state.iterations() * kPieces);
}

void U16StringAppend(benchmark::State& state) {
    std::u16string piece(kPiece, kPieceLength);
    for (auto _ : state) {
        std::u16string s;
        for (int i = 0; i < kPieces; ++i) s.append(piece);
        benchmark::DoNotOptimize(s.size());
    }
    state.SetItemsProcessed(state.iterations() * kPieces);
}

void OStringFind(benchmark::State& state) {
    std::u16string text = haystackText();
    OString haystack(reinterpret_cast<const TUint16*>(text.data()), TInt32(text.size()));
    OString needle("needle");
    for (auto _ : state) benchmark::DoNotOptimize(haystack.find(needle));
    // Bytes processed count the whole haystack at 2 bytes per code unit, since the only match is
    // at its end.
    state.SetBytesProcessed(state.iterations() * TInt64(text.size()) * 2);
}

void QStringFind(benchmark::State& state) {
    std::u16string text = haystackText();
    QString haystack = QString::fromUtf16(text.data(), int(text.size()));
    QString needle("needle");
    for (auto _ : state) benchmark::DoNotOptimize(haystack.indexOf(needle));
    state.SetBytesProcessed(state.iterations() * TInt64(text.size()) * 2);
}

void U16StringFind(benchmark::State& state) {
    std::u16string haystack = haystackText();
    std::u16string needle(u"needle");
    for (auto _ : state) benchmark::DoNotOptimize(haystack.find(needle));
    state.SetBytesProcessed(state.iterations() * TInt64(haystack.size()) * 2);
}

}  // namespace

BENCHMARK(OStringAppend);
BENCHMARK(QStringAppend);
BENCHMARK(U16StringAppend);
BENCHMARK(OStringFind);
BENCHMARK(QStringFind);
BENCHMARK(U16StringFind);
BENCHMARK_MAIN();
