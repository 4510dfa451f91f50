#pragma once
// Machine code for the interpreter's common instructions (x86-64 only). The
// code is cut into blocks (straight runs that start where jumps, calls and
// returns lead) and into chunks of a fixed number of code bytes; a chunk is
// compiled when its blocks have been entered often enough, so code that runs
// rarely costs neither time nor memory. Inside a block the stack top and the
// values of recent slots stay in registers.
//
// The compiled code is a fast path of the interpreter, never a second
// machine: an instruction either completes exactly as the interpreter would
// complete it, writing every slot it writes, or leaves before changing
// anything and hands its code index back, and the interpreter runs that
// instruction itself (errors, memory outside the data region, a full call
// stack, a safe point that is due, and every instruction without a
// template). So the compiled code never calls out, never throws and never
// allocates, and everything else (natives, the collector, errors, the program
// counter) sees the interpreter's state.
#include <cstdint>
#include <memory>
#include <vector>

#include "CallStack.h"
#include "Types.h"

// What the compiled code reads and writes while it runs, at fixed offsets.
struct CompiledCodeState {
    TInt32* stack = nullptr;     // slot 0 of the operand stack
    TInt64 top = 0;              // the stack top, in and out
    TInt64 credit = 0;           // safe points left before the interpreter's full check, in and out
    char* memoryBase = nullptr;  // host address of VM address 0
    TUint64 dataStart = 0;       // the data region's window (as the interpreter's)
    TUint64 limit1 = 0;          // the window's span less 1, 2 and 4 bytes
    TUint64 limit2 = 0;
    TUint64 limit4 = 0;
    const void* const* entries = nullptr;  // the compiled start of each code index, or null
    CallStack::Record** callTop = nullptr;  // the call stack's fields
    CallStack::Record* const* callEnd = nullptr;
    CallStack::Record* const* callData = nullptr;
    const void* leave = nullptr;  // where compiled code hands an index back
};

class CompiledCode {
public:
    // What compiling needs of the machine besides the code.
    struct Methods {
        const int* frameWords;  // parameter and result words of each method
        TInt32 count;
    };
    // When and how much is compiled.
    struct Tuning {
        TInt32 arrivals = 16;      // entries into a chunk's blocks before it is compiled
        TInt32 chunkBytes = 8192;  // code bytes compiled together
        TInt32 minimumRun = 8;     // instructions with templates, in a row, that make a block worth entering
    };
    // The code as prepared: per code index, whether an instruction with a
    // template starts there and whether a block does.
    static constexpr TUint8 kCompilable = 1;
    static constexpr TUint8 kBlockStart = 2;
    struct Program {
        const TUint8* code = nullptr;
        TInt32 size = 0;
        Methods methods{nullptr, 0};
        TInt32 stackWords = 0;
        VmWord stackWord = 0;
        std::vector<TUint8> flags;
    };

    CompiledCode();
    ~CompiledCode();
    CompiledCode(const CompiledCode&) = delete;
    CompiledCode& operator=(const CompiledCode&) = delete;

    // False where this host has no compiler.
    static bool available();
    void setTuning(const Tuning& tuning);

    // Takes the `size` bytes of `code` (followed by at least 16 bytes of
    // tail, and kept unchanged until the next prepare() or clear()) for a
    // stack of `stackWords` slots at VM address `stackWord`: finds its blocks,
    // compiles nothing yet. False when nothing in it could be compiled.
    bool prepare(const TUint8* code, TInt32 size, const Methods& methods, TInt32 stackWords, VmWord stackWord);
    void clear();

    bool isBlockStart(TInt64 pc) const {
        return TUint64(pc) < TUint64(mProgram.flags.size()) && (mProgram.flags[size_t(pc)] & kBlockStart);
    }
    // Counts an entry into the block at `pc`; compiles its chunk when that
    // makes it warm. True when the chunk has code: its blocks' entries are set.
    bool arrive(TInt64 pc);
    // The code indices of the chunk of `pc`.
    TInt64 chunkStart(TInt64 pc) const { return pc / mTuning.chunkBytes * mTuning.chunkBytes; }
    TInt64 chunkEnd(TInt64 pc) const { return chunkStart(pc) + mTuning.chunkBytes; }

    // The compiled start of the block at `pc`, or null.
    const void* entry(TInt64 pc) const {
        return TUint64(pc) < TUint64(mEntries.size()) ? mEntries[size_t(pc)] : nullptr;
    }
    const void* const* entries() const { return mEntries.data(); }
    const void* leave() const { return mLeave; }
    // Whether any chunk of the code prepared last has been compiled.
    bool isEmpty() const { return mChunksCompiled == 0; }

    // Runs from `start` (an entry) until an instruction hands back; returns
    // that instruction's code index. The state's entries and leave must be
    // entries() and leave().
    TInt64 run(CompiledCodeState& state, const void* start) const { return mEnter(&state, start); }

private:
    using Enter = TInt64 (*)(CompiledCodeState*, const void*);
    struct Runtime;
    enum ChunkState : TUint8 { kCold, kReady, kFailed };

    bool makeTrampoline();
    bool compileChunk(TInt32 chunk);

    std::unique_ptr<Runtime> mRuntime;
    Tuning mTuning;
    Enter mEnter = nullptr;
    const void* mLeave = nullptr;
    Program mProgram;
    std::vector<TUint32> mHeat;  // entries per chunk
    std::vector<ChunkState> mChunkState;
    TInt32 mChunksCompiled = 0;
    std::vector<const void*> mEntries;
};
