#pragma once
// Machine code for the interpreter's common instructions (x86-64 only): each
// instruction becomes a fixed template of host instructions, so that straight
// runs of stack code, branches, calls and returns run without dispatch.
//
// The compiled code is a fast path of the interpreter, never a second
// machine: an instruction either completes exactly as the interpreter would
// complete it, or leaves before changing anything and hands its code index
// back, and the interpreter runs that instruction itself (errors, memory
// outside the data region, a full call stack, a safe point that is due, and
// every instruction without a template). So the compiled code never calls
// out, never throws and never allocates, and everything else (natives, the
// collector, errors, the program counter) sees the interpreter's state.
#include <cstdint>
#include <memory>
#include <vector>

#include "CallStack.h"
#include "Types.h"

// What the compiled code reads and writes while it runs, at fixed offsets.
struct CompiledCodeState {
    TInt32* stack = nullptr;  // slot 0 of the operand stack
    TInt64 top = 0;           // the stack top, in and out
    TInt64 credit = 0;        // safe points left before the interpreter's full check, in and out
    char* memoryBase = nullptr;  // host address of VM address 0
    TUint64 dataStart = 0;       // the data region's window (as the interpreter's)
    TUint64 limit1 = 0;          // the window's span less 1, 2 and 4 bytes
    TUint64 limit2 = 0;
    TUint64 limit4 = 0;
    const void* const* entries = nullptr;  // the compiled start of each code index, or null
    CallStack::Record** callTop = nullptr;   // the call stack's fields
    CallStack::Record* const* callEnd = nullptr;
    CallStack::Record* const* callData = nullptr;
};

class CompiledCode {
public:
    // What compile() needs of the machine besides the code.
    struct Methods {
        const int* frameWords;  // parameter and result words of each method
        TInt32 count;
    };

    CompiledCode();
    ~CompiledCode();
    CompiledCode(const CompiledCode&) = delete;
    CompiledCode& operator=(const CompiledCode&) = delete;

    // False where this host has no compiler.
    static bool available();

    // Compiles the `size` bytes of `code` (which are followed by at least 16
    // bytes of tail) for a stack of `stackWords` slots at VM address
    // `stackWord`; replaces what was compiled before. False when nothing
    // could be compiled.
    bool compile(const TUint8* code, TInt32 size, const Methods& methods, TInt32 stackWords, VmWord stackWord);
    void clear();

    // The compiled start of the instruction at `pc`, or null.
    const void* entry(TInt64 pc) const {
        return TUint64(pc) < TUint64(mEntries.size()) ? mEntries[size_t(pc)] : nullptr;
    }
    const void* const* entries() const { return mEntries.data(); }
    bool isEmpty() const { return mEntries.empty(); }

    // Runs from `start` (an entry) until an instruction hands back; returns
    // that instruction's code index. state.entries must be entries().
    TInt64 run(CompiledCodeState& state, const void* start) const { return mEnter(&state, start); }

private:
    using Enter = TInt64 (*)(CompiledCodeState*, const void*);
    struct Runtime;

    std::unique_ptr<Runtime> mRuntime;
    Enter mEnter = nullptr;
    std::vector<const void*> mEntries;
};
