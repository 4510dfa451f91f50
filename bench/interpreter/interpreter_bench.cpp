// The interpreter on a call-heavy program (recursive fib), a loop-heavy one
// (a counted loop that adds into a local), an allocating one (binary trees),
// one that loops over heap memory (a sieve) and one that calls a native that
// does nothing, and one that calls a Fixed native (an addition) through the
// group's table. The first two report instructions per second; their
// instruction counts follow from the programs below. lua/ holds the same
// programs in Lua, and compare.sh runs both.
#include <benchmark/benchmark.h>

#include "Assembler.h"
#include "NativeDispatch.h"
#include "VirtualMachine.h"

namespace {

// Machine the benchmarks run on. Debug native 1 reads the word at stackTop, lowers stackTop by one
// and keeps the word in result, so a program reports a value by pushing it. Debug native 2 returns
// at once, which leaves only the call itself for BM_NativeCalls to measure. Every other native,
// such as the Fixed one in fixedAdds, goes to NativeDispatcher::call with this machine's state.
class BenchMachine : public VirtualMachine {
public:
    // Holds the last value reported. Program keeps one machine for all runs, so after a benchmark
    // loop this is what the final run reported, and that is what the checks compare.
    TInt32 result = 0;
    void nativeCall(TInt32 group, TInt32 index) override {
        if (group == TInt32(NativeGroup::Debug) && index == 1) {
            result = state().stack[state().stackTop--];
            return;
        }
        if (group == TInt32(NativeGroup::Debug) && index == 2) return;
        NativeDispatcher::call(&state(), group, index);
    }
    // None of the programs in kPrograms uses an extension native, so these calls are ignored.
    void extensionNativeCall(TInt32, TInt32) override {}
};

// All six programs share one source, and each export line gives the signature that Program looks
// up. Slot offsets count back from the stack top, -1 being the top word, so a value's offset grows
// by one with each push. fib reads its parameter at -2 on entry, and after ADJUST8 1 reserves a
// result word the same parameter sits at -3, as in fibMain. The per-call and per-round counts
// above fib and loop are what BM_RecursiveFib and BM_CountedLoop multiply.
const char* const kPrograms = R"(
export "fib<int>" fibMain fibMain
export "loop<int>" loop loop
export "trees<int>" treesMain treesMain
export "sieve<int>" sieve sieve
export "natives<int>" natives natives
export "fixedAdds<int>" fixedAdds fixedAdds
method fibMain params 1
method fib params 1 results 1
method loop params 1
method treesMain params 1
method bottomUp params 1 results 1
  refs 0
method check params 1 results 1
  refs 1
method sieve params 1 locals 4
  refs 2
method natives params 1
method fixedAdds params 1

class Node
  refs 1 2

fibMain:
  ADJUST8 1
  PUSH_SLOT8 -3
  CALL fib fib
  NATIVE Debug 1
  RETURN 0 2

# 8 instructions for n < 2, 20 otherwise.
fib:
  PUSH_SLOT8 -2
  PUSH_I32 2
  LT
  JZ16 recurse
  PUSH_SLOTADDR8 -3
  PUSH_SLOT8 -3
  STORE_W
  RETURN 0 2
recurse:
  ADJUST8 1
  PUSH_SLOT8 -3
  PUSH_I32 1
  SUB
  CALL fib fib
  ADJUST8 1
  PUSH_SLOT8 -4
  PUSH_I32 2
  SUB
  CALL fib fib
  ADD
  PUSH_SLOTADDR8 -4
  PUSH_SLOT8 -2
  STORE_W
  ADJUST8 -1
  RETURN 0 2

# 8 instructions per round: sum += i; i -= 1.
loop:
  PUSH_I32 0
  PUSH_SLOT8 -3
top:
  PUSH_SLOT8 -1
  JZ16 done
  PUSH_SLOTADDR8 -2
  PUSH_SLOT8 -2
  ADD_TO_W
  PUSH_SLOTADDR8 -1
  DEC_W
  JMP16 top
done:
  PUSH_SLOT8 -2
  NATIVE Debug 1
  ADJUST8 -2
  RETURN 0 2

# Binary trees: builds a complete tree of the given depth (nodes of class
# Node with two child fields) and counts its nodes.
treesMain:
  ADJUST8 1
  PUSH_SLOT8 -3
  CALL bottomUp bottomUp
  ADJUST8 1
  PUSH_SLOT8 -2
  CALL check check
  NATIVE Debug 1
  ADJUST8 -1
  RETURN 0 2

bottomUp:
  NEW 1 3
  DUP
  SET_CLASS Node
  PUSH_SLOT8 -3
  JZ16 leaf
  DUP
  FIELD_ADDR8 1
  ADJUST8 1
  PUSH_SLOT8 -5
  PUSH_I32 1
  SUB
  CALL bottomUp bottomUp
  STORE_W
  DUP
  FIELD_ADDR8 2
  ADJUST8 1
  PUSH_SLOT8 -5
  PUSH_I32 1
  SUB
  CALL bottomUp bottomUp
  STORE_W
leaf:
  PUSH_SLOTADDR8 -4
  PUSH_SLOT8 -2
  STORE_W
  ADJUST8 -1
  RETURN 0 2

check:
  PUSH_SLOT8 -2
  FIELD_ADDR8 1
  DEREF
  JZ16 single
  ADJUST8 1
  PUSH_SLOT8 -3
  FIELD_ADDR8 1
  DEREF
  CALL check check
  ADJUST8 1
  PUSH_SLOT8 -4
  FIELD_ADDR8 2
  DEREF
  CALL check check
  ADD
  PUSH_I32 1
  ADD
  PUSH_SLOTADDR8 -4
  PUSH_SLOT8 -2
  STORE_W
  ADJUST8 -1
  RETURN 0 2
single:
  PUSH_SLOTADDR8 -3
  PUSH_I32 1
  STORE_W
  RETURN 0 2

# Sieve of Eratosthenes over a word block: counts the primes below n
# (n at most 1048576). Locals: flags, count, i, j.
sieve:
  ADJUST8 4
  NEW 2 1048576
  PUSH_SLOTADDR8 -5
  PUSH_SLOT8 -2
  STORE_W
  ADJUST8 -1
  PUSH_SLOTADDR8 -2
  PUSH_I32 2
  STORE_W
outer:
  PUSH_SLOT8 -2
  PUSH_SLOT8 -7
  LT
  JZ16 counted
  PUSH_SLOT8 -4
  PUSH_SLOT8 -3
  PUSH_I32 4
  MUL
  ADD
  DEREF
  JZ16 prime
  JMP16 next
prime:
  PUSH_SLOTADDR8 -3
  INC_W
  PUSH_SLOTADDR8 -1
  PUSH_SLOT8 -3
  PUSH_SLOT8 -4
  ADD
  STORE_W
inner:
  PUSH_SLOT8 -1
  PUSH_SLOT8 -7
  LT
  JZ16 next
  PUSH_SLOT8 -4
  PUSH_SLOT8 -2
  PUSH_I32 4
  MUL
  ADD
  PUSH_I32 1
  STORE_W
  PUSH_SLOTADDR8 -1
  PUSH_SLOT8 -3
  ADD_TO_W
  JMP16 inner
next:
  PUSH_SLOTADDR8 -2
  INC_W
  JMP16 outer
counted:
  PUSH_SLOT8 -3
  NATIVE Debug 1
  ADJUST8 -4
  RETURN 0 2

# n calls of a native that does nothing.
natives:
  PUSH_SLOT8 -2
again:
  PUSH_SLOT8 -1
  JZ16 finished
  NATIVE Debug 2
  PUSH_SLOTADDR8 -1
  DEC_W
  JMP16 again
finished:
  NATIVE Debug 1
  RETURN 0 2

# n additions of the fixed values 1 and 2; the last sum's integer part is the result.
fixedAdds:
  PUSH_SLOT8 -2
  PUSH_I32 0
  PUSH_I32 0
addAgain:
  PUSH_SLOT8 -3
  JZ16 added
  ADJUST8 -2
  PUSH_I32 0
  PUSH_I32 1
  PUSH_I32 0
  PUSH_I32 2
  NATIVE Fixed 7
  PUSH_SLOTADDR8 -3
  DEC_W
  JMP16 addAgain
added:
  NATIVE Debug 1
  ADJUST8 -2
  RETURN 0 2
)";

// Assembles the whole of kPrograms, writes it as image bytes, loads them into its own machine and
// keeps the handle of the export named by signature. Each benchmark builds it before its timed
// loop, so assembling and loading are not measured.
struct Program {
    BenchMachine vm;
    TInt32 handle;
    explicit Program(const char* signature) {
        const std::vector<uint8_t> bytes = McbImage::writeImage(McbImage::assemble(kPrograms));
        const TInt32 image = vm.load(CAppsString("bench"), bytes.data(), TInt32(bytes.size()));
        handle = vm.getMethodHandle(CAppsString(signature), image);
    }
    // Passes argument as the one parameter, with level 0, and returns what the program reported
    // through Debug native 1.
    TInt32 run(TInt32 argument) {
        Vec<int> arguments, levels;
        arguments.append(argument);
        levels.append(0);
        vm.invokeMethod(handle, arguments, levels, 0, false);
        return vm.result;
    }
};

// Iterative Fibonacci with fibonacci(0) = 0: for n = 3 the pair (a, b) goes (0, 1), (1, 1), (1,
// 2), (2, 3), and 2 is returned. It gives both the expected result and the leaf count.
TInt64 fibonacci(TInt32 n) {
    TInt64 a = 0, b = 1;
    for (TInt32 i = 0; i < n; ++i) {
        const TInt64 next = a + b;
        a = b;
        b = next;
    }
    return a;
}

void BM_RecursiveFib(benchmark::State& state) {
    const TInt32 n = TInt32(state.range(0));
    Program program("fib<int>");
    // fib(n) makes fib(n + 1) calls with n < 2 and fib(n + 1) - 1 others.
    const TInt64 leaves = fibonacci(n + 1);
    // Leaf calls cost 8 instructions and inner calls 20, as counted above fib, and fibMain adds 5
    // (ADJUST8, PUSH_SLOT8, CALL, NATIVE, RETURN). For n = 2 there are fibonacci(3) = 2 leaves and
    // one inner call, so 16 + 20 + 5 = 41.
    const TInt64 perRun = 8 * leaves + 20 * (leaves - 1) + 5;
    TInt64 instructions = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(program.run(n));
        instructions += perRun;
    }
    // Only the last run is checked; fibonacci(27) = 196418 fits in TInt32.
    if (program.vm.result != fibonacci(n)) state.SkipWithError("wrong result");
    state.counters["instructions/s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
}

void BM_CountedLoop(benchmark::State& state) {
    const TInt32 n = TInt32(state.range(0));
    Program program("loop<int>");
    // There are 8 instructions per round for n rounds, plus 2 before the loop (PUSH_I32,
    // PUSH_SLOT8) and 6 in the final pass, where the counter is 0 (PUSH_SLOT8, JZ16, then the four
    // after done). For n = 3 that is 24 + 8 = 32.
    const TInt64 perRun = 8 * TInt64(n) + 8;
    TInt64 instructions = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(program.run(n));
        instructions += perRun;
    }
    // The expected sum n(n + 1) / 2 is computed in 64 bits and then narrowed to TInt32, the width
    // of the program's sum; for n = 10000000 it is 50000005000000, beyond the TInt32 range.
    if (program.vm.result != TInt32(TInt64(n) * (n + 1) / 2)) state.SkipWithError("wrong result");
    state.counters["instructions/s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
}

void BM_BinaryTrees(benchmark::State& state) {
    const TInt32 depth = TInt32(state.range(0));
    Program program("trees<int>");
    for (auto _ : state) benchmark::DoNotOptimize(program.run(depth));
    // A complete tree of depth d has 2^(d+1) - 1 nodes: bottomUp makes a leaf at depth 0, and
    // check counts a node whose first child field is 0 as 1. Depth 16 gives 131071.
    if (program.vm.result != (1 << (depth + 1)) - 1) state.SkipWithError("wrong result");
}

void BM_Sieve(benchmark::State& state) {
    const TInt32 n = TInt32(state.range(0));
    Program program("sieve<int>");
    for (auto _ : state) benchmark::DoNotOptimize(program.run(n));
    // Only this size is checked, since there are 78498 primes below 1000000. The program allocates
    // 1048576 words of flags, which caps n.
    if (n == 1000000 && program.vm.result != 78498) state.SkipWithError("wrong result");
}

// n native calls per run, reported as calls per second; `expected` is what the
// program reports at the end.
void measureCalls(benchmark::State& state, const char* signature, TInt32 expected) {
    const TInt32 n = TInt32(state.range(0));
    Program program(signature);
    TInt64 calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(program.run(n));
        // Every run makes n native calls, so the rate counts calls, although the loop around them
        // is timed too.
        calls += n;
    }
    if (program.vm.result != expected) state.SkipWithError("wrong result");
    state.counters["calls/s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate);
}

// The counter, run down to 0, is what the program reports.
void BM_NativeCalls(benchmark::State& state) {
    measureCalls(state, "natives<int>", 0);
}

// The integer part of the last sum, 1 + 2.
void BM_FixedNativeCalls(benchmark::State& state) {
    measureCalls(state, "fixedAdds<int>", 3);
}

// Loading an image with 1 MB of code into a fresh machine (argument 0), and
// then running it once (1): the difference is the decoding of the code.
void BM_LoadAndDecode(benchmark::State& state) {
    std::string text = "export \"main\" main main\nmethod main\nmain:\n";
    // Each group pushes a word, adds 1 to it and drops it again, leaving the stack as it was, so
    // 100000 groups need no more stack than one.
    for (int i = 0; i < 100000; ++i) text += "  PUSH_SLOT8 -1\n  PUSH_I32 1\n  ADD\n  ADJUST8 -1\n";
    text += "  RETURN 0 1\n";
    const std::vector<uint8_t> bytes = McbImage::writeImage(McbImage::assemble(text));
    for (auto _ : state) {
        // A fresh machine each iteration means every load starts from an empty machine; its
        // construction and destruction are inside the timed region.
        BenchMachine vm;
        const TInt32 image = vm.load(CAppsString("decode"), bytes.data(), TInt32(bytes.size()));
        if (state.range(0) == 1)
            vm.invokeMethod(vm.getMethodHandle(CAppsString("main"), image), Vec<int>(), Vec<int>(), 0, false);
    }
    state.counters["code bytes"] = double(bytes.size());
}

}  // namespace

BENCHMARK(BM_RecursiveFib)->Arg(27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountedLoop)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryTrees)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sieve)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeCalls)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixedNativeCalls)->Arg(10000000)->Unit(benchmark::kMillisecond);
// Arg(0) times the load alone and Arg(1) the load plus one run of main.
BENCHMARK(BM_LoadAndDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
