// The interpreter's dispatch loop. It runs the code as decoded into a side
// array with one entry per code byte (refreshDecoded(), in
// VirtualMachineDecode.cpp): the handler to run and the operands, ready to
// use. Dispatch jumps straight to the entry's handler (direct threading
// through label addresses where the compiler supports them, a switch
// otherwise). The program counter that natives, return addresses and errors
// see is still the index into the code array. Every length by which a handler
// moves on is the instruction table's, or the sum of the table's lengths of
// the instructions that a superinstruction fuses.
//
// A superinstruction runs a sequence of instructions in one handler. It
// first checks that the idiom cannot fail on
// the way; where it could, it runs the first instruction's own handler
// instead, so that every error is raised by the instruction that raises it
// on the raw code.
//
// The program counter (as the address of its entry), the stack top, the data
// region's bounds and the safe-point countdown live in locals while the loop
// runs; they are written back before anything that reads them (natives,
// allocation, collection) and, by the handler at the end, whenever an error
// leaves the loop. Every handler starts with the stack top inside the operand
// stack; handlers that move it by an operand amount check the new value before
// they touch a slot, and the dispatch after a handler that moves it by a fixed
// amount checks it there.
//
// Every access through an address held in a word is checked: loads against
// the committed VM memory, stores against the data region.
#include <algorithm>
#include <climits>
#include <cstring>

#include "DecodedCode.h"
#include "ErrorHandling.h"
#include "HeapEntry.h"
#include "Instructions.h"
#include "OVector.h"
#include "VirtualMachine.h"

#if defined(__GNUC__) && !defined(MCB_NO_COMPUTED_GOTO)
#define MCB_COMPUTED_GOTO 1
#else
#define MCB_COMPUTED_GOTO 0
#endif
// GCC's global common subexpression elimination hoists loads and address
// computations across the handlers of a computed-goto loop, which costs
// registers and adds spills to every handler; its manual advises turning it
// off for such loops (measured: 3 % fewer instructions and up to 10 % less
// time on recursive calls). Its straight-line vectorizer packs pairs of word
// stores (a call record, a push beside a store) through vector registers,
// which takes more instructions than the stores (measured: 3 % fewer on
// recursive calls without it).
#if defined(__GNUC__) && !defined(__clang__)
#define MCB_DISPATCH_LOOP __attribute__((optimize("no-gcse", "no-tree-slp-vectorize")))
#else
#define MCB_DISPATCH_LOOP
#endif
#if defined(__GNUC__)
#define MCB_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define MCB_LIKELY(x) __builtin_expect(!!(x), 1)
#define MCB_COLD __attribute__((noinline, cold))
#else
#define MCB_UNLIKELY(x) (x)
#define MCB_LIKELY(x) (x)
#define MCB_COLD
#endif

using namespace DecodedCode;

namespace {

// ---- Memory behind words.

[[noreturn]] MCB_COLD void accessFault(VmWord address, TUint32 bytes, bool write) {
    if (address == 0) ErrorHandling::throwError(ErrorHandling::NullPointer, "NULL pointer");
    VmMemory::refuse(address, bytes, write);
}

// The checked accesses against the current layout: what the fast checks below
// leave over (the native region, memory committed since).
template <typename T>
MCB_COLD T loadChecked(VmWord address) {
    if (!VmMemory::isReadable(address, sizeof(T))) accessFault(address, sizeof(T), false);
    T value;
    std::memcpy(&value, VmMemory::toPointer(address), sizeof(T));
    return value;
}

template <typename T>
MCB_COLD void storeChecked(VmWord address, T value) {
    if (!VmMemory::isWritable(address, sizeof(T))) accessFault(address, sizeof(T), true);
    std::memcpy(VmMemory::toPointer(address), &value, sizeof(T));
}

// The data region as far as it was committed when last refreshed. The
// committed end only grows, so an address inside the window is inside the
// data region; one unsigned compare decides, and everything else goes
// through the full checks.
class DataWindow {
public:
    void refresh() {
        mBase = VmMemory::layout.base;
        mStart = VmMemory::layout.dataStart;
        mSpan = VmMemory::layout.dataCommitted.load(std::memory_order_relaxed) - mStart;
        // The operand stack lies in the region, so it is never this small.
        MCB_ASSERT(mSpan >= 16);
    }
    // The T at `address` lies inside the window.
    template <typename T>
    bool holds(TInt32 address) const {
        return TUint64(VmWord(address)) - mStart <= mSpan - sizeof(T);
    }
    // The window as compiled code checks it.
    void describe(CompiledCodeState& state) const {
        state.memoryBase = mBase;
        state.dataStart = mStart;
        state.limit1 = mSpan - 1;
        state.limit2 = mSpan - 2;
        state.limit4 = mSpan - 4;
    }
    template <typename T>
    T load(TInt32 address) const {
        const VmWord a = VmWord(address);
        if (MCB_UNLIKELY(!holds<T>(address))) return loadChecked<T>(a);
        T value;
        std::memcpy(&value, mBase + a, sizeof(T));
        return value;
    }
    template <typename T>
    void store(TInt32 address, T value) const {
        const VmWord a = VmWord(address);
        if (MCB_UNLIKELY(!holds<T>(address))) return storeChecked<T>(a, value);
        std::memcpy(mBase + a, &value, sizeof(T));
    }

private:
    char* mBase = nullptr;
    TUint64 mStart = 0;
    TUint64 mSpan = 0;
};

// Checks a block of `words` words at `address` for reading or writing.
void checkBlock(TInt32 address, TInt32 words, bool write) {
    const TUint64 bytes = TUint64(TUint32(words)) * 4;
    const VmWord a = VmWord(address);
    const bool ok = bytes <= UINT32_MAX &&
                    (write ? VmMemory::isWritable(a, TUint32(bytes)) : VmMemory::isReadable(a, TUint32(bytes)));
    if (!ok) accessFault(a, bytes > UINT32_MAX ? UINT32_MAX : TUint32(bytes), write);
}

[[noreturn]] MCB_COLD void negativeCount(TInt32 n) {
    OString detail("negative word count: ");
    detail.append(OString::fromInt(n));
    ErrorHandling::throwError(ErrorHandling::Runtime, detail);
}

inline void checkCount(TInt32 n) {
    if (MCB_UNLIKELY(n < 0)) negativeCount(n);
}

[[noreturn]] MCB_COLD void divisionByZero() {
    ErrorHandling::throwError(ErrorHandling::DivisionByZero, "Division by zero.");
}

// Every call holds a return address on the operand stack, so deeper nesting
// than the stack's words can only come from code that drops them.
[[noreturn]] MCB_COLD void callStackOverflow() {
    ErrorHandling::throwError(ErrorHandling::Runtime, "call stack overflow");
}

[[noreturn]] MCB_COLD void slotOutsideStack() {
    ErrorHandling::throwError(ErrorHandling::Runtime, "slot outside the operand stack");
}

// ---- Arithmetic with the machine's rules.

inline TInt32 divide(TInt32 a, TInt32 b) {
    if (MCB_UNLIKELY(b == 0)) divisionByZero();
    return b == -1 ? wrapSub(0, a) : a / b;
}
inline TInt32 remainder(TInt32 a, TInt32 b) {
    if (MCB_UNLIKELY(b == 0)) divisionByZero();
    return b == -1 ? 0 : a % b;
}
// The byte forms divide the low bytes; a divisor whose low byte is 0 is a
// division by zero.
inline TInt32 divideBytes(TInt32 a, TInt32 b) {
    return divide(TInt8(a), TInt8(b));
}
inline TInt32 remainderBytes(TInt32 a, TInt32 b) {
    return remainder(TInt8(a), TInt8(b));
}

inline TInt32 shiftLeft(TInt32 a, TInt32 count) {
    return count >= 32 ? 0 : TInt32(TUint32(a) << count);
}
inline TInt32 shiftRight(TInt32 a, TInt32 count) {
    return a >> (count >= 32 ? 31 : count);
}
// SHL: left by 0..31, arithmetically right by -31..-1, otherwise 0.
inline TInt32 shl(TInt32 a, TInt32 b) {
    if (b >= 0 && b <= 31) return shiftLeft(a, b);
    if (b < 0 && b >= -31) return shiftRight(a, -b);
    return 0;
}
// SHR: the mirror of SHL.
inline TInt32 shr(TInt32 a, TInt32 b) {
    if (b >= 0 && b <= 31) return shiftRight(a, b);
    if (b < 0 && b >= -31) return shiftLeft(a, -b);
    return 0;
}
// SHL_TO_B: left by a positive count, otherwise arithmetically right by the
// count's byte taken unsigned.
inline TInt32 shlByte(TInt32 a, TInt32 b) {
    const TInt32 c = TInt8(b);
    return c > 0 ? shiftLeft(TInt8(a), c) : shiftRight(TInt8(a), TUint8(b));
}
// SHR_TO_B: arithmetically right by a positive count, otherwise left by the
// count's byte taken unsigned.
inline TInt32 shrByte(TInt32 a, TInt32 b) {
    const TInt32 c = TInt8(b);
    return c > 0 ? shiftRight(TInt8(a), c) : shiftLeft(TInt8(a), TUint8(b));
}

inline TInt32 truth(bool b) {
    return b ? -1 : 0;
}

// Exception matching: the record's class, or one of the thrown class's
// ancestors through the exception-parent table.
bool catches(TInt32 recordClass, TInt32 thrownClass, const Vec<int>& parents) {
    if (recordClass < 1 || recordClass == thrownClass) return true;
    TInt32 k = thrownClass;
    for (TInt32 steps = 0; k >= 0 && k < parents.size() && steps <= parents.size(); ++steps) {
        k = parents.data()[k];
        if (k <= 0) return false;
        if (k == recordClass) return true;
    }
    return false;
}

// Casts: the class chain through the cast-parent table reaches `target`.
bool isSubclass(TInt32 k, TInt32 target, const Vec<int>& parents) {
    for (TInt32 steps = 0; steps <= parents.size(); ++steps) {
        if (k == target) return true;
        if (k < 0 || k >= parents.size()) return false;
        k = parents.data()[k];
    }
    return false;
}

TInt32 newArrayObject(VMHeap& heap, TInt32 elementSize) {
    switch (elementSize) {
        case 1:
            return heap.createObject<OByteVector>(GC_CODE_NATIVE, heap);
        case 4:
            return heap.createObject<OIntVector>(GC_CODE_NATIVE, heap);
        case 8:
            return heap.createObject<OInt2Vector>(GC_CODE_NATIVE, heap);
        case 12:
            return heap.createObject<OInt3Vector>(GC_CODE_NATIVE, heap);
        case 16:
            return heap.createObject<OInt4Vector>(GC_CODE_NATIVE, heap);
        default:
            ErrorHandling::throwError(ErrorHandling::Runtime, "OPEN BYTECODE EXCEPTION");
    }
}

void checkAllocationType(TInt32 type) {
    if (type < kFirstLiveHeapType || type > kLastLiveHeapType || type == GC_CODE_NATIVE)
        ErrorHandling::throwError(ErrorHandling::Runtime, "Invalid mem alloc gc code");
}

[[noreturn]] MCB_COLD void invalidOpcode(TInt8 opcode) {
    OString detail("Internal error: invalid opcode ");
    detail.append(OString::fromInt(opcode));
    ErrorHandling::throwError(ErrorHandling::Runtime, detail);
}

// What the collection budget counts for a string (object, cell and text) and
// for an array object.
constexpr TInt64 kStringBytes = 64;
constexpr TInt64 kArrayBytes = 96;

using Handlers = std::uintptr_t[kHandlerCount];

template <Opcode op>
constexpr TInt32 kLength = instructionLength(op);

// Handlers shared by two opcodes move on by the length of either.
static_assert(instructionLength(Opcode::NEW_STORE) == instructionLength(Opcode::NEW_STORE_POP), "");
static_assert(instructionLength(Opcode::NATIVE) == instructionLength(Opcode::EXT_NATIVE), "");
// Where NEW_STORE and NEW_STORE_POP keep their levels operand.
constexpr TInt32 kLevelsOffset = operandOffset(instructionInfo(TUint8(Opcode::NEW_STORE)), 2);

}  // namespace

MCB_DISPATCH_LOOP void VirtualMachine::run() {
    using Entry = DecodedInstruction;
    Handlers handlers;
#if MCB_COMPUTED_GOTO
    for (std::uintptr_t& h : handlers) h = reinterpret_cast<std::uintptr_t>(&&op_invalid);
#define MCB_HANDLER_ENTRY(op, name, ...) handlers[op] = reinterpret_cast<std::uintptr_t>(&&op_##name);
    MCB_INSTRUCTIONS(MCB_HANDLER_ENTRY)
#undef MCB_HANDLER_ENTRY
#define MCB_SPECIAL_ENTRY(name, ...) handlers[k##name] = reinterpret_cast<std::uintptr_t>(&&special_##name);
    MCB_SPECIAL_HANDLERS(MCB_SPECIAL_ENTRY, MCB_SPECIAL_ENTRY)
#undef MCB_SPECIAL_ENTRY
#else
    for (TInt32 i = 0; i < kHandlerCount; ++i) handlers[i] = std::uintptr_t(i);
#endif
    refreshDecoded(handlers, MCB_COMPUTED_GOTO);

    TInt32* const S = mState.stack;
    TInt64 T = mState.stackTop;
    if (mState.programCounter < 0) return;
    checkCodeAddress(mState.programCounter, "program counter");
    checkTop(T);

    // The current entry, kept as an integer so that a program counter outside
    // the code (left by a native) still has a value until it is checked.
    std::uintptr_t base = reinterpret_cast<std::uintptr_t>(mDecoded.data());
    std::uintptr_t ip = base + sizeof(Entry) * std::uintptr_t(mState.programCounter);
    TInt64 codeSize = mExecCodeSize;
    const int* frameWords = mCallFrameWords.data();
    TInt32 methodCount = mCallFrameMethods;
    const VmWord stackWord = mStackWord;
    DataWindow memory;
    memory.refresh();
    // Safe points left before the next one does the full check (at once when
    // a collection is due); the steps actually left are
    // mStepsLeft - (issued - credit).
    TInt64 issued = collectionDue() ? 0 : mStepsLeft;
    TInt64 credit = issued;

#define AT(k) (reinterpret_cast<const Entry*>(ip)[k])
    static_assert(sizeof(Entry) == 16, "PC() divides by shifting");
#define PC() TInt32(TInt64(ip - base) >> 4)
#define GO(pc) (ip = base + sizeof(Entry) * std::uintptr_t(TInt64(pc)))
#define SAVE() (mState.programCounter = PC(), mState.stackTop = TInt32(T))
#define PUSH(v) (S[++T] = (v))
    // Settles the step count and makes the next safe point do the full check:
    // before anything that may make a collection due or read the count.
#define SETTLE_STEPS() (mStepsLeft -= issued - credit, issued = credit = 0)
#define SAFE_POINT()                      \
    do {                                  \
        if (MCB_UNLIKELY(--credit < 0)) { \
            SAVE();                       \
            SETTLE_STEPS();               \
            safePoint();                  \
            issued = credit = mStepsLeft; \
            memory.refresh();             \
        }                                 \
    } while (0)
    // After allocation or a native: the data region may have grown, and the
    // next safe point does the full check only when a collection is due.
#define HEAP_CHANGED() (memory.refresh(), issued = credit = collectionDue() ? 0 : mStepsLeft)
    // Counts an allocation of the interpreter for the collection budget.
#define ALLOCATING(bytes) (SAVE(), SETTLE_STEPS(), mAllocatedBytes += TInt64(bytes) + HeapEntry::kOverhead)

#if MCB_COMPUTED_GOTO
#define OP(name) op_##name:
#define SPECIAL(name) special_##name:
#define DISPATCH() goto* reinterpret_cast<void*>(AT(0).handler)
#else
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wunused-label"
#endif
#define OP(name)               \
    case TInt32(Opcode::name): \
        op_##name:
#define SPECIAL(name) case k##name:
#define DISPATCH() goto next
#endif
    // Runs the handler the entry at `pc` had before it entered compiled code
    // (only label addresses are ever compiled for).
#if MCB_COMPUTED_GOTO
#define RUN_FALLBACK(pc) goto* reinterpret_cast<void*>(mFallbackHandlers[size_t(pc)])
#else
#define RUN_FALLBACK(pc) goto op_invalid
#endif
    // After a handler that moved the stack top by a fixed amount.
#define NEXT(len)                                                                  \
    do {                                                                           \
        ip += sizeof(Entry) * (len);                                               \
        if (MCB_UNLIKELY(TUint64(T + 1) > TUint64(kStackWords))) goto stack_fault; \
        DISPATCH();                                                                \
    } while (0)
    // After a handler that left the stack top as it was.
#define NEXT_SAME(len)               \
    do {                             \
        ip += sizeof(Entry) * (len); \
        DISPATCH();                  \
    } while (0)
    // Ends a superinstruction with the conditional jump whose entry is `offset`
    // entries on: taken when `zero`, a safe point when backward.
#define BRANCH_AT(offset, zero)                                        \
    do {                                                               \
        if (zero) {                                                    \
            const std::uintptr_t from = ip + sizeof(Entry) * (offset); \
            GO(AT(offset).a);                                          \
            if (ip <= from) SAFE_POINT();                              \
            DISPATCH();                                                \
        }                                                              \
        NEXT_SAME((offset) + AT(offset).b);                            \
    } while (0)
    // Ends a return to the code index `to` (-1: back to the host) with the
    // stack top `top`, both read from a frame found valid.
#define RETURN_TO(to, top)                                            \
    do {                                                              \
        if (MCB_UNLIKELY(TUint64(TInt64(to)) >= TUint64(codeSize))) { \
            if ((to) == -1) {                                         \
                mCalls.pop();                                         \
                T = (top);                                            \
                GO(to);                                               \
                SAVE();                                               \
                SETTLE_STEPS();                                       \
                return;                                               \
            }                                                         \
            checkCodeAddress((to), "return address");                 \
        }                                                             \
        mCalls.pop();                                                 \
        T = (top);                                                    \
        GO(to);                                                       \
        SAFE_POINT();                                                 \
        DISPATCH();                                                   \
    } while (0)
    // From the instruction table: the length of an instruction, and the
    // offset of a superinstruction's part n (the one after n others) from
    // its first.
#define LENGTH(name) kLength<Opcode::name>
#define PART(name, n) (kPartOffset<k##name, n>)
    // The handler of an operation on S[T-1] and S[T] that pops both and pushes
    // the result.
#define BINARY(name, expression)   \
    OP(name) do {                  \
        const TInt32 a = S[T - 1]; \
        const TInt32 b = S[T];     \
        S[--T] = (expression);     \
        NEXT(LENGTH(name));        \
    }                              \
    while (0)
    // The handler of an update of the word at S[T-1] by S[T]; pops both.
#define INTO_WORD(name, expression)                    \
    OP(name) do {                                      \
        const TInt32 address = S[T - 1];               \
        const TInt32 b = S[T];                         \
        const TInt32 a = memory.load<TInt32>(address); \
        memory.store<TInt32>(address, (expression));   \
        T -= 2;                                        \
        NEXT(LENGTH(name));                            \
    }                                                  \
    while (0)
    // Likewise for the byte at S[T-1].
#define INTO_BYTE(name, expression)                           \
    OP(name) do {                                             \
        const TInt32 address = S[T - 1];                      \
        const TInt32 b = S[T];                                \
        const TInt32 a = TInt8(memory.load<TUint8>(address)); \
        memory.store<TUint8>(address, TUint8(expression));    \
        T -= 2;                                               \
        NEXT(LENGTH(name));                                   \
    }                                                         \
    while (0)

    try {
#if MCB_COMPUTED_GOTO
        DISPATCH();
#else
    next:
        switch (TInt32(AT(0).handler)) {
#endif

        OP(NOP) NEXT_SAME(LENGTH(NOP));

        OP(PUSH_SLOT8) {
            const TInt32 v = S[T + AT(0).a];
            PUSH(v);
            NEXT(LENGTH(PUSH_SLOT8));
        }
        OP(PUSH_SLOT32) {
            const TInt64 i = T + 1 + AT(0).a;
            if (i < 0 || i >= kStackWords) slotOutsideStack();
            const TInt32 v = S[i];
            PUSH(v);
            NEXT(LENGTH(PUSH_SLOT32));
        }
        OP(PUSH_DEREF1) {
            const TInt32 v = memory.load<TInt32>(S[T + AT(0).a]);
            PUSH(v);
            NEXT(LENGTH(PUSH_DEREF1));
        }
        OP(PUSH_DEREF2) {
            const TInt32 v = memory.load<TInt32>(memory.load<TInt32>(S[T + AT(0).a]));
            PUSH(v);
            NEXT(LENGTH(PUSH_DEREF2));
        }
        OP(PUSH_DEREF3) {
            const TInt32 v = memory.load<TInt32>(memory.load<TInt32>(memory.load<TInt32>(S[T + AT(0).a])));
            PUSH(v);
            NEXT(LENGTH(PUSH_DEREF3));
        }
        OP(PUSH_SLOTADDR8) {
            const TInt32 v = TInt32(stackWord + 4 * VmWord(T + AT(0).a));
            PUSH(v);
            NEXT(LENGTH(PUSH_SLOTADDR8));
        }
        OP(PUSH_SLOTADDR32) {
            const TInt32 v = TInt32(stackWord + 4 * VmWord(wrapAdd(TInt32(T) + 1, AT(0).a)));
            PUSH(v);
            NEXT(LENGTH(PUSH_SLOTADDR32));
        }
        OP(DUP) {
            const TInt32 v = S[T];
            PUSH(v);
            NEXT(LENGTH(DUP));
        }
        OP(DEREF) {
            S[T] = memory.load<TInt32>(S[T]);
            NEXT_SAME(LENGTH(DEREF));
        }
        OP(PUSH_GLOBALS) {
            const TInt32 v = mGlobalBlocks[AT(0).a];
            PUSH(v);
            NEXT(LENGTH(PUSH_GLOBALS));
        }
        OP(FIELD_ADDR8)
        OP(FIELD_ADDR32) {
            if (S[T] == 0) accessFault(0, 4, false);
            S[T] = wrapAdd(S[T], AT(0).a);
            NEXT_SAME(AT(0).b);
        }
        OP(BOX_CELL) {
            ALLOCATING(4);
            const TInt32 r = mHeap.allocateWords(1, GC_CODE_POINTER_CELL);
            HEAP_CHANGED();
            HeapEntry::ofReference(r)->words()[0] = S[T];
            S[T] = r;
            NEXT_SAME(LENGTH(BOX_CELL));
        }
        OP(BOX_WORD) {
            ALLOCATING(4);
            const TInt32 r = mHeap.allocateWords(1, GC_CODE_WORDS);
            HEAP_CHANGED();
            HeapEntry::ofReference(r)->words()[0] = S[T];
            S[T] = r;
            NEXT_SAME(LENGTH(BOX_WORD));
        }
        OP(MAKE_ARRAY8)
        OP(MAKE_ARRAY32) {
            const TInt32 n = AT(0).a;
            checkCount(n);
            checkTop(T - n + 1);
            ALLOCATING(4 * TInt64(n));
            const TInt32 r = mHeap.allocateWords(n, GC_CODE_WORDS);
            HEAP_CHANGED();
            if (n > 0) std::memcpy(HeapEntry::ofReference(r)->words(), S + T - n + 1, size_t(n) * 4);
            T = T - n + 1;
            S[T] = r;
            NEXT(AT(0).b);
        }
        OP(ADJUST8)
        OP(ADJUST32) {
            const TInt32 n = AT(0).a;
            checkTop(T + n);
            // Two words (a long, two locals) are common enough to spare the call.
            if (n == 2) {
                S[T + 1] = 0;
                S[T + 2] = 0;
            } else if (n > 0) {
                std::memset(S + T + 1, 0, size_t(n) * 4);
            }
            T += n;
            NEXT_SAME(AT(0).b);
        }
        SPECIAL(PushZero) {
            if (MCB_UNLIKELY(T + 1 >= kStackWords)) checkTop(T + 1);
            S[++T] = 0;
            NEXT_SAME(AT(0).b);
        }
        SPECIAL(DropOne) {
            if (MCB_UNLIKELY(T < 0)) checkTop(T - 1);
            --T;
            NEXT_SAME(AT(0).b);
        }
        // Jumps whose target lies outside the code: the error when taken.
        OP(JZ16)
        OP(JZ32) {
            const bool zero = S[T--] == 0;
            if (zero) checkCodeAddress(jumpTarget(mExecCode.data(), PC()), "jump target");
            NEXT(AT(0).b);
        }
        OP(JMP16)
        OP(JMP32) {
            checkCodeAddress(jumpTarget(mExecCode.data(), PC()), "jump target");
            NEXT_SAME(AT(0).b);
        }
        SPECIAL(JumpForward) {
            GO(AT(0).a);
            NEXT_SAME(0);
        }
        SPECIAL(JumpBackward) {
            GO(AT(0).a);
            SAFE_POINT();
            NEXT_SAME(0);
        }
        SPECIAL(BranchForward) {
            const bool zero = S[T--] == 0;
            if (zero) {
                GO(AT(0).a);
                NEXT(0);
            }
            NEXT(AT(0).b);
        }
        SPECIAL(BranchBackward) {
            const bool zero = S[T--] == 0;
            if (zero) {
                GO(AT(0).a);
                SAFE_POINT();
                NEXT(0);
            }
            NEXT(AT(0).b);
        }
        // ---- Superinstructions. Each one checks first that none of its
        // instructions could move the stack top out of the stack (otherwise the
        // first instruction runs on its own), then does what they do, writing
        // every slot they write, with the stack slots that the slot addresses
        // name accessed directly: they lie in the stack's allocation, which is
        // in the data region.
        SPECIAL(SlotBranch) {
            if (MCB_UNLIKELY(T + 1 >= kStackWords)) goto op_PUSH_SLOT8;
            const TInt32 v = S[T + AT(0).a];
            S[T + 1] = v;
            BRANCH_AT(PART(SlotBranch, 1), v == 0);
        }
        // PUSH_SLOTADDR8 x; INC_W / DEC_W.
#define STEP_SLOT(name, step)                                           \
    SPECIAL(name) do {                                                  \
        if (MCB_UNLIKELY(T + 1 >= kStackWords)) goto op_PUSH_SLOTADDR8; \
        const TInt64 i = T + AT(0).a;                                   \
        S[T + 1] = TInt32(stackWord + 4 * VmWord(i));                   \
        S[i] = wrapAdd(S[i], (step));                                   \
        NEXT_SAME(PART(name, 2));                                       \
    }                                                                   \
    while (0)
        STEP_SLOT(SlotIncrement, 1);
        STEP_SLOT(SlotDecrement, -1);
        // The operands a and b of PUSH_SLOT8 x; PUSH_I32 k / PUSH_SLOT8 y, with the
        // slots those two instructions write.
#define SLOT_IMMEDIATE_OPERANDS(name)                           \
    if (MCB_UNLIKELY(T + 2 >= kStackWords)) goto op_PUSH_SLOT8; \
    const TInt32 a = S[T + AT(0).a];                            \
    const TInt32 b = AT(PART(name, 1)).a;                       \
    S[T + 2] = b
#define SLOT_SLOT_OPERANDS(name)                                \
    if (MCB_UNLIKELY(T + 2 >= kStackWords)) goto op_PUSH_SLOT8; \
    const TInt32 a = S[T + AT(0).a];                            \
    S[T + 1] = a;                                               \
    const TInt32 b = S[T + 1 + AT(PART(name, 1)).a];            \
    S[T + 2] = b
#define MCB_OPERATION_HANDLERS(op, result, _)        \
    SPECIAL(SlotImmediate_##op) {                    \
        SLOT_IMMEDIATE_OPERANDS(SlotImmediate_##op); \
        S[++T] = (result);                           \
        NEXT_SAME(PART(SlotImmediate_##op, 3));      \
    }                                                \
    SPECIAL(SlotSlot_##op) {                         \
        SLOT_SLOT_OPERANDS(SlotSlot_##op);           \
        S[++T] = (result);                           \
        NEXT_SAME(PART(SlotSlot_##op, 3));           \
    }
        MCB_FUSED_ARITHMETIC(MCB_OPERATION_HANDLERS, _)
        MCB_FUSED_COMPARISONS(MCB_OPERATION_HANDLERS, _)
#undef MCB_OPERATION_HANDLERS
#define MCB_BRANCH_HANDLERS(op, result, _)                    \
    SPECIAL(CompareBranch_##op) {                             \
        if (MCB_UNLIKELY(T < 1)) goto op_##op;                \
        const TInt32 a = S[T - 1];                            \
        const TInt32 b = S[T];                                \
        const TInt32 c = (result);                            \
        S[T - 1] = c;                                         \
        T -= 2;                                               \
        BRANCH_AT(PART(CompareBranch_##op, 1), c == 0);       \
    }                                                         \
    SPECIAL(SlotImmediateBranch_##op) {                       \
        SLOT_IMMEDIATE_OPERANDS(SlotImmediateBranch_##op);    \
        const TInt32 c = (result);                            \
        S[T + 1] = c;                                         \
        BRANCH_AT(PART(SlotImmediateBranch_##op, 3), c == 0); \
    }                                                         \
    SPECIAL(SlotSlotBranch_##op) {                            \
        SLOT_SLOT_OPERANDS(SlotSlotBranch_##op);              \
        const TInt32 c = (result);                            \
        S[T + 1] = c;                                         \
        BRANCH_AT(PART(SlotSlotBranch_##op, 3), c == 0);      \
    }
        MCB_FUSED_COMPARISONS(MCB_BRANCH_HANDLERS, _)
#undef MCB_BRANCH_HANDLERS
        // PUSH_SLOTADDR8 x, the push of the operand b, then the update of slot x.
#define UPDATE_SLOT(name, operand, result)                          \
    if (MCB_UNLIKELY(T + 2 >= kStackWords)) goto op_PUSH_SLOTADDR8; \
    const TInt64 i = T + AT(0).a;                                   \
    S[T + 1] = TInt32(stackWord + 4 * VmWord(i));                   \
    const TInt32 b = (operand);                                     \
    S[T + 2] = b;                                                   \
    const TInt32 a = S[i];                                          \
    (void)a;                                                        \
    S[i] = (result);                                                \
    NEXT_SAME(PART(name, 3))
#define MCB_UPDATE_HANDLERS(op, result, _)                                                           \
    SPECIAL(UpdateSlotBySlot_##op) {                                                                 \
        UPDATE_SLOT(UpdateSlotBySlot_##op, S[T + 1 + AT(PART(UpdateSlotBySlot_##op, 1)).a], result); \
    }                                                                                                \
    SPECIAL(UpdateSlotByImmediate_##op) {                                                            \
        UPDATE_SLOT(UpdateSlotByImmediate_##op, AT(PART(UpdateSlotByImmediate_##op, 1)).a, result);  \
    }
        MCB_FUSED_UPDATES(MCB_UPDATE_HANDLERS, _)
#undef MCB_UPDATE_HANDLERS
        // The push of a right operand and the operation on it and the word
        // below, whatever computed that one. An operand the operation would
        // refuse (`accepted` false) runs the push on its own.
#define LEAF_OPERATION(name, first, operand, result, accepted)   \
    SPECIAL(name) do {                                           \
        if (MCB_UNLIKELY(T + 1 >= kStackWords)) goto op_##first; \
        const TInt32 b = (operand);                              \
        if (MCB_UNLIKELY(!(accepted))) goto op_##first;          \
        S[T + 1] = b;                                            \
        const TInt32 a = S[T];                                   \
        S[T] = (result);                                         \
        NEXT_SAME(PART(name, 2));                                \
    }                                                            \
    while (0)
#define MCB_LEAF_HANDLERS(op, result, accepted)                                     \
    LEAF_OPERATION(SlotOperand_##op, PUSH_SLOT8, S[T + AT(0).a], result, accepted); \
    LEAF_OPERATION(ImmediateOperand_##op, PUSH_I32, AT(0).a, result, accepted);
        // ... and the store of the result through the address below.
#define LEAF_OPERATION_STORE(name, first, operand, result, accepted)                      \
    SPECIAL(name) do {                                                                    \
        if (MCB_UNLIKELY(T < 1 || T + 1 >= kStackWords)) goto op_##first;                 \
        const TInt32 b = (operand);                                                       \
        const TInt32 address = S[T - 1];                                                  \
        if (MCB_UNLIKELY(!(accepted) || !memory.holds<TInt32>(address))) goto op_##first; \
        S[T + 1] = b;                                                                     \
        const TInt32 a = S[T];                                                            \
        const TInt32 r = (result);                                                        \
        S[T] = r;                                                                         \
        memory.store<TInt32>(address, r);                                                 \
        T -= 2;                                                                           \
        NEXT_SAME(PART(name, 3));                                                         \
    }                                                                                     \
    while (0)
#define MCB_LEAF_STORE_HANDLERS(op, result, accepted)                                          \
    LEAF_OPERATION_STORE(SlotOperandStore_##op, PUSH_SLOT8, S[T + AT(0).a], result, accepted); \
    LEAF_OPERATION_STORE(ImmediateOperandStore_##op, PUSH_I32, AT(0).a, result, accepted);
        MCB_FUSED_ARITHMETIC(MCB_LEAF_STORE_HANDLERS, true)
        MCB_FUSED_DIVISIONS(MCB_LEAF_STORE_HANDLERS, b != 0)
#undef MCB_LEAF_STORE_HANDLERS
        MCB_FUSED_ARITHMETIC(MCB_LEAF_HANDLERS, true)
        MCB_FUSED_COMPARISONS(MCB_LEAF_HANDLERS, true)
        MCB_FUSED_DIVISIONS(MCB_LEAF_HANDLERS, b != 0)
#undef MCB_LEAF_HANDLERS
        // A push of the value and the word store through the address below
        // it; an address outside the data window runs the push on its own.
#define LEAF_STORE(name, first, operand)                                   \
    SPECIAL(name) do {                                                     \
        if (MCB_UNLIKELY(T + 1 >= kStackWords)) goto op_##first;           \
        const TInt32 address = S[T];                                       \
        if (MCB_UNLIKELY(!memory.holds<TInt32>(address))) goto op_##first; \
        const TInt32 b = (operand);                                        \
        S[T + 1] = b;                                                      \
        memory.store<TInt32>(address, b);                                  \
        --T;                                                               \
        NEXT(PART(name, 2));                                               \
    }                                                                      \
    while (0)
        LEAF_STORE(SlotStore, PUSH_SLOT8, S[T + AT(0).a]);
        LEAF_STORE(ImmediateStore, PUSH_I32, AT(0).a);
        // x = y op z: PUSH_SLOTADDR8 x, PUSH_SLOT8 y, the push of z, the
        // operation and the store into slot x, every slot written in turn.
        // `accepted` may only read the constant z.
#define ASSIGN_SLOT(name, operand, result, accepted)                    \
    SPECIAL(name) do {                                                  \
        if (MCB_UNLIKELY(T + 3 >= kStackWords)) goto op_PUSH_SLOTADDR8; \
        if (MCB_UNLIKELY(!(accepted))) goto op_PUSH_SLOTADDR8;          \
        const TInt64 i = T + AT(0).a;                                   \
        S[T + 1] = TInt32(stackWord + 4 * VmWord(i));                   \
        const TInt32 a = S[T + 1 + AT(PART(name, 1)).a];                \
        S[T + 2] = a;                                                   \
        const TInt32 b = (operand);                                     \
        S[T + 3] = b;                                                   \
        const TInt32 r = (result);                                      \
        S[T + 2] = r;                                                   \
        S[i] = r;                                                       \
        NEXT_SAME(PART(name, 5));                                       \
    }                                                                   \
    while (0)
#define MCB_ASSIGN_HANDLERS(op, result, accepted)                                                  \
    ASSIGN_SLOT(AssignSlotSlot_##op, S[T + 2 + AT(PART(AssignSlotSlot_##op, 2)).a], result, true); \
    ASSIGN_SLOT(AssignSlotImmediate_##op, AT(PART(AssignSlotImmediate_##op, 2)).a, result, accepted);
#define MCB_ASSIGN_DIVISION_HANDLERS(op, result, _)                                        \
    ASSIGN_SLOT(AssignSlotImmediate_##op, AT(PART(AssignSlotImmediate_##op, 2)).a, result, \
                AT(PART(AssignSlotImmediate_##op, 2)).a != 0);
        MCB_FUSED_ARITHMETIC(MCB_ASSIGN_HANDLERS, true)
        MCB_FUSED_DIVISIONS(MCB_ASSIGN_DIVISION_HANDLERS, _)
#undef MCB_ASSIGN_HANDLERS
#undef MCB_ASSIGN_DIVISION_HANDLERS
        // An operation and the store of its result through the address below
        // its operands. A divisor of 0, an address outside the data window or
        // a stack too shallow for the three words runs the operation alone.
#define MCB_OPERATION_STORE_HANDLERS(op, result, accepted)                             \
    SPECIAL(OperationStore_##op) {                                                     \
        if (MCB_UNLIKELY(T < 2)) goto op_##op;                                         \
        const TInt32 a = S[T - 1];                                                     \
        const TInt32 b = S[T];                                                         \
        const TInt32 address = S[T - 2];                                               \
        if (MCB_UNLIKELY(!(accepted) || !memory.holds<TInt32>(address))) goto op_##op; \
        const TInt32 r = (result);                                                     \
        S[T - 1] = r;                                                                  \
        memory.store<TInt32>(address, r);                                              \
        T -= 3;                                                                        \
        NEXT_SAME(PART(OperationStore_##op, 2));                                       \
    }
        MCB_FUSED_ARITHMETIC(MCB_OPERATION_STORE_HANDLERS, true)
        MCB_FUSED_DIVISIONS(MCB_OPERATION_STORE_HANDLERS, b != 0)
#undef MCB_OPERATION_STORE_HANDLERS
        // Two pushes in a row; the value each pushes, from the entry k
        // entries on and the stack top as that push finds it.
#define PUSHED_PUSH_SLOT8(k) S[T + AT(k).a]
#define PUSHED_PUSH_I32(k) AT(k).a
#define PUSHED_PUSH_SLOTADDR8(k) TInt32(stackWord + 4 * VmWord(T + AT(k).a))
#define MCB_PUSH_PAIR_HANDLERS(name, first, second)              \
    SPECIAL(name) {                                              \
        if (MCB_UNLIKELY(T + 2 >= kStackWords)) goto op_##first; \
        const TInt32 v = PUSHED_##first(0);                      \
        S[++T] = v;                                              \
        const TInt32 w = PUSHED_##second(PART(name, 1));         \
        S[++T] = w;                                              \
        NEXT_SAME(PART(name, 2));                                \
    }
        MCB_PUSH_PAIRS(MCB_PUSH_PAIR_HANDLERS)
#undef MCB_PUSH_PAIR_HANDLERS
#undef PUSHED_PUSH_SLOT8
#undef PUSHED_PUSH_I32
#undef PUSHED_PUSH_SLOTADDR8
        // ADD; DEREF: the word at base + offset, loaded here when it lies in
        // the data window.
        SPECIAL(IndexedLoad) {
            if (MCB_UNLIKELY(T < 1)) goto op_ADD;
            const TInt32 address = wrapAdd(S[T - 1], S[T]);
            if (MCB_UNLIKELY(!memory.holds<TInt32>(address))) goto op_ADD;
            S[--T] = address;  // the sum, where the address may name this very slot
            S[T] = memory.load<TInt32>(address);
            NEXT_SAME(PART(IndexedLoad, 2));
        }
        // PUSH_I32 k, a scaling of the index on top by k, the sum with the
        // base below (and the load of the word there, when it lies in the data
        // window); every slot written in turn.
#define MCB_SCALED_HANDLERS(op, scaled, _)                            \
    SPECIAL(ScaledAdd_##op) {                                         \
        if (MCB_UNLIKELY(T < 1 || T + 1 >= kStackWords)) goto op_PUSH_I32; \
        const TInt32 k = AT(0).a;                                     \
        const TInt32 b = S[T];                                        \
        S[T + 1] = k;                                                 \
        const TInt32 s = (scaled);                                    \
        S[T] = s;                                                     \
        --T;                                                          \
        S[T] = wrapAdd(S[T], s);                                      \
        NEXT_SAME(PART(ScaledAdd_##op, 3));                           \
    }                                                                 \
    SPECIAL(ScaledLoad_##op) {                                        \
        if (MCB_UNLIKELY(T < 1 || T + 1 >= kStackWords)) goto op_PUSH_I32; \
        const TInt32 k = AT(0).a;                                     \
        const TInt32 b = S[T];                                        \
        const TInt32 s = (scaled);                                    \
        const TInt32 address = wrapAdd(S[T - 1], s);                  \
        if (MCB_UNLIKELY(!memory.holds<TInt32>(address))) goto op_PUSH_I32; \
        S[T + 1] = k;                                                 \
        S[T] = s;                                                     \
        --T;                                                          \
        S[T] = address; /* which may name one of the slots written */ \
        S[T] = memory.load<TInt32>(address);                          \
        NEXT_SAME(PART(ScaledLoad_##op, 4));                          \
    }
        MCB_SCALINGS(MCB_SCALED_HANDLERS, _)
#undef MCB_SCALED_HANDLERS
        // FIELD_ADDR8 k; DEREF: a field's word, likewise; null runs the
        // field address on its own, which raises the error.
        SPECIAL(FieldLoad) {
            const TInt32 object = S[T];
            const TInt32 address = wrapAdd(object, AT(0).a);
            if (MCB_UNLIKELY(object == 0 || !memory.holds<TInt32>(address))) goto op_FIELD_ADDR8;
            S[T] = address;
            S[T] = memory.load<TInt32>(address);
            NEXT_SAME(PART(FieldLoad, 2));
        }

        OP(PUSH_I32) {
            PUSH(AT(0).a);
            NEXT(LENGTH(PUSH_I32));
        }
        OP(PUSH_I64) {
            PUSH(AT(0).a);
            PUSH(AT(0).b);
            NEXT(LENGTH(PUSH_I64));
        }
        OP(PUSH_STRING) {
            const OString& text = mStrings[AT(0).a];
            ALLOCATING(kStringBytes);
            PUSH(mHeap.allocateString(text).cell);
            HEAP_CHANGED();
            NEXT(LENGTH(PUSH_STRING));
        }
        OP(STORE_W)
        OP(STORE_W2) {
            memory.store<TInt32>(S[T - 1], S[T]);
            T -= 2;
            NEXT(LENGTH(STORE_W2));
        }
        OP(SET_CLASS) {
            const TInt32 r = S[T--];
            memory.store<TInt32>(r, AT(0).a);
            NEXT(LENGTH(SET_CLASS));
        }
        OP(CHECK_CAST) {
            if (!isSubclass(memory.load<TInt32>(S[T]), AT(0).a, mClassParents))
                ErrorHandling::throwError(ErrorHandling::DynamicCast);
            NEXT_SAME(LENGTH(CHECK_CAST));
        }
        OP(INSTANCE_OF) {
            S[T] = truth(isSubclass(memory.load<TInt32>(S[T]), AT(0).a, mClassParents));
            NEXT_SAME(LENGTH(INSTANCE_OF));
        }
        OP(NATIVE) {
            SAVE();
            SETTLE_STEPS();
            nativeCall(AT(0).a, AT(0).b);
            goto after_native;
        }
        OP(EXT_NATIVE) {
            SAVE();
            SETTLE_STEPS();
            extensionNativeCall(AT(0).a, AT(0).b);
            goto after_native;
        }
        OP(ZERO_WORDS8)
        OP(ZERO_WORDS32) {
            const TInt32 n = AT(0).a;
            checkCount(n);
            const TInt32 address = S[T];
            checkBlock(address, n, true);
            std::memset(VmMemory::toPointer(VmWord(address)), 0, size_t(n) * 4);
            --T;
            NEXT(AT(0).b);
        }
        OP(COPY_WORDS8)
        OP(COPY_WORDS32) {
            const TInt32 n = AT(0).a;
            checkCount(n);
            const TInt32 from = S[T];
            const TInt32 to = S[T - 1];
            checkBlock(from, n, false);
            checkBlock(to, n, true);
            // Word by word upwards, as overlapping copies expect.
            for (TInt32 i = 0; i < n; ++i)
                memory.store<TInt32>(wrapAdd(to, 4 * i), memory.load<TInt32>(wrapAdd(from, 4 * i)));
            --T;
            NEXT(AT(0).b);
        }
        OP(LOAD_WORDS8)
        OP(LOAD_WORDS32) {
            const TInt32 n = AT(0).a;
            checkCount(n);
            const TInt32 from = S[T];
            if (from == 0) accessFault(0, 4, false);
            checkTop(T - 1 + n);
            checkBlock(from, n, false);
            if (n > 0) std::memmove(S + T, VmMemory::toPointer(VmWord(from)), size_t(n) * 4);
            T = T - 1 + n;
            NEXT_SAME(AT(0).b);
        }
        OP(STORE_WORDS8)
        OP(STORE_WORDS32) {
            const TInt32 n = AT(0).a;
            checkCount(n);
            checkTop(T - n - 1);
            const TInt32 to = S[T - n];
            if (to == 0) accessFault(0, 4, true);
            checkBlock(to, n, true);
            if (n > 0) std::memmove(VmMemory::toPointer(VmWord(to)), S + T - n + 1, size_t(n) * 4);
            T = T - n - 1;
            NEXT_SAME(AT(0).b);
        }
        OP(SEXT8_N) {
            const TInt32 n = AT(0).a;
            if (n > 0) checkTop(T - n);
            for (TInt32 i = 0; i < n; ++i) S[T - i] = TInt8(S[T - i]);
            NEXT_SAME(LENGTH(SEXT8_N));
        }
        OP(STORE_ZERO_W) {
            memory.store<TInt32>(S[T--], 0);
            NEXT(LENGTH(STORE_ZERO_W));
        }
        OP(STORE_ZERO_H) {
            memory.store<TUint16>(S[T--], 0);
            NEXT(LENGTH(STORE_ZERO_H));
        }
        OP(STORE_ZERO_B) {
            memory.store<TUint8>(S[T--], 0);
            NEXT(LENGTH(STORE_ZERO_B));
        }
        OP(STORE_H) {
            memory.store<TUint16>(S[T - 1], TUint16(S[T]));
            T -= 2;
            NEXT(LENGTH(STORE_H));
        }
        OP(STORE_B) {
            memory.store<TUint8>(S[T - 1], TUint8(S[T]));
            T -= 2;
            NEXT(LENGTH(STORE_B));
        }
        BINARY(ADD, wrapAdd(a, b));
        BINARY(SUB, wrapSub(a, b));
        BINARY(MUL, wrapMul(a, b));
        BINARY(DIV, divide(a, b));
        BINARY(REM, remainder(a, b));
        BINARY(DIV_B, divideBytes(a, b));
        BINARY(REM_B, remainderBytes(a, b));
        OP(NEG) {
            S[T] = wrapSub(0, S[T]);
            NEXT_SAME(LENGTH(NEG));
        }
        OP(INC_W) {
            const TInt32 address = S[T--];
            memory.store<TInt32>(address, wrapAdd(memory.load<TInt32>(address), 1));
            NEXT(LENGTH(INC_W));
        }
        OP(DEC_W) {
            const TInt32 address = S[T--];
            memory.store<TInt32>(address, wrapSub(memory.load<TInt32>(address), 1));
            NEXT(LENGTH(DEC_W));
        }
        OP(INC_B) {
            const TInt32 address = S[T--];
            memory.store<TUint8>(address, TUint8(memory.load<TUint8>(address) + 1));
            NEXT(LENGTH(INC_B));
        }
        OP(DEC_B) {
            const TInt32 address = S[T--];
            memory.store<TUint8>(address, TUint8(memory.load<TUint8>(address) - 1));
            NEXT(LENGTH(DEC_B));
        }
        INTO_WORD(ADD_TO_W, wrapAdd(a, b));
        INTO_WORD(SUB_FROM_W, wrapSub(a, b));
        INTO_WORD(MUL_INTO_W, wrapMul(a, b));
        INTO_BYTE(ADD_TO_B, a + b);
        INTO_BYTE(SUB_FROM_B, a - b);
        INTO_BYTE(MUL_INTO_B, wrapMul(a, b));
        INTO_WORD(DIV_INTO_W, divide(a, b));
        INTO_WORD(REM_INTO_W, remainder(a, b));
        INTO_BYTE(DIV_INTO_B, divideBytes(a, b));
        INTO_BYTE(REM_INTO_B, remainderBytes(a, b));
        BINARY(EQ, truth(a == b));
        BINARY(LT, truth(a < b));
        BINARY(LE, truth(a <= b));
        BINARY(NE, truth(a != b));
        BINARY(GT, truth(a > b));
        BINARY(GE, truth(a >= b));
        BINARY(EQ_H, truth(TInt16(a) == TInt16(b)));
        BINARY(LT_H, truth(TInt16(a) < TInt16(b)));
        BINARY(LE_H, truth(TInt16(a) <= TInt16(b)));
        BINARY(NE_H, truth(TInt16(a) != TInt16(b)));
        BINARY(GT_H, truth(TInt16(a) > TInt16(b)));
        BINARY(GE_H, truth(TInt16(a) >= TInt16(b)));
        BINARY(EQ_B, truth(TInt8(a) == TInt8(b)));
        BINARY(LT_B, truth(TInt8(a) < TInt8(b)));
        BINARY(LE_B, truth(TInt8(a) <= TInt8(b)));
        BINARY(NE_B, truth(TInt8(a) != TInt8(b)));
        BINARY(GT_B, truth(TInt8(a) > TInt8(b)));
        BINARY(GE_B, truth(TInt8(a) >= TInt8(b)));
        BINARY(AND, a & b);
        BINARY(OR, a | b);
        BINARY(XOR, a ^ b);
        BINARY(SHL, shl(a, b));
        BINARY(SHR, shr(a, b));
        BINARY(SHL_B, shiftLeft(TInt8(a), TUint8(b)));
        BINARY(SHR_B, shiftRight(TInt8(a), TUint8(b)));
        INTO_WORD(AND_TO_W, a & b);
        INTO_WORD(OR_TO_W, a | b);
        INTO_WORD(XOR_TO_W, a ^ b);
        INTO_BYTE(AND_TO_B, a & b);
        INTO_BYTE(OR_TO_B, a | b);
        INTO_BYTE(XOR_TO_B, a ^ b);
        INTO_WORD(SHL_TO_W, shl(a, b));
        INTO_WORD(SHR_TO_W, shr(a, b));
        INTO_BYTE(SHL_TO_B, shlByte(a, b));
        INTO_BYTE(SHR_TO_B, shrByte(a, b));
        OP(INT_TO_STRING) {
            ALLOCATING(kStringBytes);
            S[T] = mHeap.allocateString(OString::fromInt(S[T])).cell;
            HEAP_CHANGED();
            NEXT_SAME(LENGTH(INT_TO_STRING));
        }
        OP(ZEXT_B) {
            S[T] &= 0xFF;
            NEXT_SAME(LENGTH(ZEXT_B));
        }
        OP(PUSH_TRUE) {
            PUSH(-1);
            NEXT(LENGTH(PUSH_TRUE));
        }
        OP(PUSH_FALSE) {
            PUSH(0);
            NEXT(LENGTH(PUSH_FALSE));
        }
        OP(NOT) {
            S[T] = truth(S[T] == 0);
            NEXT_SAME(LENGTH(NOT));
        }
        BINARY(LAND, truth(a != 0 && b != 0));
        BINARY(LOR, truth(a != 0 || b != 0));
        BINARY(LXOR, truth((a != 0) != (b != 0)));
        BINARY(BOOL_EQ, (a != 0) == (b != 0) ? 1 : 0);
        BINARY(BOOL_NE, (a != 0) != (b != 0) ? 1 : 0);
        OP(FREE) {
            const TInt32 r = S[T--];
            SAVE();
            mHeap.free(r);
            NEXT(LENGTH(FREE));
        }
        OP(FREE_CELL) {
            const TInt32 cell = S[T--];
            if (cell == 0) accessFault(0, 4, false);
            SAVE();
            mHeap.liveEntry(cell);
            mHeap.free(memory.load<TInt32>(cell));
            mHeap.free(cell);
            NEXT(LENGTH(FREE_CELL));
        }
        OP(NEW) {
            const TInt32 type = AT(0).a;
            const TInt32 n = AT(0).b;
            checkAllocationType(type);
            checkCount(n);
            ALLOCATING(4 * TInt64(n));
            PUSH(mHeap.allocateWords(n, type));
            HEAP_CHANGED();
            NEXT(LENGTH(NEW));
        }
        OP(NEW_STORE)
        OP(NEW_STORE_POP) {
            const TInt32 type = AT(0).a;
            const TInt32 n = AT(0).b;
            const TInt32 levels = readS8(mExecCode.data() + PC() + kLevelsOffset);
            checkAllocationType(type);
            checkCount(n);
            const TInt32 address = S[T];
            if (address == 0) accessFault(0, 4, true);
            checkBlock(address, 1, true);
            ALLOCATING(4 * TInt64(n) + TInt64(levels > 0 ? levels : 0) * (4 + HeapEntry::kOverhead));
            TInt32 r = mHeap.allocateWords(n, type);
            for (TInt32 i = 0; i < levels; ++i) {
                const TInt32 cell = mHeap.allocateWords(1, GC_CODE_POINTER_CELL);
                HeapEntry::ofReference(cell)->words()[0] = r;
                r = cell;
            }
            HEAP_CHANGED();
            memory.store<TInt32>(address, r);
            if (mExecCode.data()[PC()] == TUint8(Opcode::NEW_STORE_POP)) --T;
            NEXT(LENGTH(NEW_STORE_POP));
        }
        OP(CALL) {
            const TInt32 target = AT(0).a;
            const TInt32 method = AT(0).b;
            if (MCB_UNLIKELY(TUint64(TInt64(target)) >= TUint64(codeSize))) checkCodeAddress(target, "call target");
            checkTop(T + 1);
            S[++T] = PC() + LENGTH(CALL);
            if (MCB_UNLIKELY(method < 0 || method >= methodCount ||
                             !mCalls.push(method, wrapSub(TInt32(T), frameWords[method]))))
                enterFrame(method, TInt32(T));
            GO(target);
            SAFE_POINT();
            DISPATCH();
        }
        SPECIAL(CallKnown) {
            const TInt32 method = AT(0).b;
            checkTop(T + 1);
            S[++T] = PC() + LENGTH(CALL);
            if (MCB_UNLIKELY(!mCalls.push(method, wrapSub(TInt32(T), frameWords[method])))) callStackOverflow();
            GO(AT(0).a);
            SAFE_POINT();
            DISPATCH();
        }
        OP(VCALL) {
            const TInt32 classNumber = S[T];
            const ExportedMethod::MethodEntry* entry = findImplementation(AT(0).a, classNumber);
            if (!entry) ErrorHandling::throwError(ErrorHandling::Runtime, "Invalid type in virtual method call");
            checkCodeAddress(entry->codeAddress, "method address");
            S[T] = PC() + LENGTH(VCALL);
            enterFrame(entry->methodNumber, TInt32(T));
            GO(entry->codeAddress);
            SAFE_POINT();
            DISPATCH();
        }
        OP(RETURN) {
            if (MCB_UNLIKELY(mCalls.isEmpty())) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
            const TInt64 at = T - AT(0).a;
            if (MCB_UNLIKELY(at < 0 || at > T))
                ErrorHandling::throwError(ErrorHandling::Runtime, "return address slot outside the frame");
            const TInt32 to = S[at];
            const TInt64 top = T - AT(0).b;
            checkTop(top);
            RETURN_TO(to, top);
        }
        SPECIAL(Warm) {
            // Once its chunk is compiled, the chunk's blocks enter their code.
            const TInt64 pc = PC();
            if (mCompiled.arrive(pc)) {
                const TInt64 end = std::min<TInt64>(mCompiled.chunkEnd(pc), codeSize);
                for (TInt64 k = mCompiled.chunkStart(pc); k < end; ++k)
                    if (mCompiled.entry(k)) mDecoded[TInt32(k)].handler = handlers[kCompiled];
                DISPATCH();
            }
            RUN_FALLBACK(pc);
        }
        SPECIAL(Compiled) {
            // Runs machine code until an instruction hands itself back, then
            // runs that one with the handler it had.
            mCompiledState.top = T;
            mCompiledState.credit = credit;
            memory.describe(mCompiledState);
            const TInt64 pc = mCompiled.run(mCompiledState, mCompiled.entry(PC()));
            T = mCompiledState.top;
            credit = mCompiledState.credit;
            GO(pc);
            RUN_FALLBACK(pc);
        }
        SPECIAL(ReturnTop) {
            // The new top lies below the address, so when it is inside the
            // stack, so is the address; otherwise RETURN raises the error.
            const TInt64 top = T - AT(0).b;
            if (MCB_UNLIKELY(top < -1 || mCalls.isEmpty())) goto op_RETURN;
            const TInt32 to = S[T];
            RETURN_TO(to, top);
        }
        OP(TRY) {
            if (mTryCount >= kMaxTryRecords)
                ErrorHandling::throwError(ErrorHandling::Runtime, "too many open try records");
            TryRecord& record = mTryRecords[++mTryCount];
            record.classNumber = AT(0).a;
            record.savedStackTop = TInt32(T);
            record.handler = AT(0).b;
            record.callDepth = mCalls.size();
            NEXT_SAME(LENGTH(TRY));
        }
        OP(END_TRY) {
            const TInt32 count = mTryCount + AT(0).a;
            if (count < 0 || count > kMaxTryRecords)
                ErrorHandling::throwError(ErrorHandling::Runtime, "END_TRY outside the open try records");
            mTryCount = count;
            NEXT_SAME(LENGTH(END_TRY));
        }
        OP(THROW) {
            const TInt32 exception = S[T];
            if (exception == 0) NEXT_SAME(LENGTH(THROW));
            const TInt32 thrownClass = memory.load<TInt32>(exception);
            while (mTryCount > 0) {
                const TryRecord record = mTryRecords[mTryCount--];
                if (!catches(record.classNumber, thrownClass, mClassExceptionParents)) continue;
                checkCodeAddress(TInt64(record.handler) + 1, "exception handler");
                checkTop(TInt64(record.savedStackTop) + 1);
                mCalls.truncate(record.callDepth);
                T = record.savedStackTop + 1;
                S[T] = exception;
                GO(record.handler + 1);
                SAFE_POINT();
                DISPATCH();
            }
            SAVE();
            SETTLE_STEPS();
            uncaughtException(exception, thrownClass);
            HEAP_CHANGED();
            GO(mState.programCounter);
            T = mState.stackTop;
            DISPATCH();
        }
        OP(NEW_ARRAY_VAR) {
            const TInt32 size = AT(0).a;
            const TInt32 variable = S[T];
            if (variable == 0) accessFault(0, 4, true);
            checkBlock(variable, 2, true);
            ALLOCATING(kArrayBytes);
            const TInt32 array = newArrayObject(mHeap, size);
            HEAP_CHANGED();
            memory.store<TInt32>(wrapAdd(variable, 4), size);
            memory.store<TInt32>(variable, array);
            --T;
            NEXT(LENGTH(NEW_ARRAY_VAR));
        }

#if MCB_COMPUTED_GOTO
    op_invalid :
#else
            default:
                break;
        }
#endif
    {
        const TInt32 pc = PC();
        if (pc >= codeSize) checkCodeAddress(pc, "program counter");
        invalidOpcode(TInt8(mExecCode.data()[pc]));
    }

    after_native : {
        // A native may load an image (which moves and extends the code) or
        // move the program counter; the stack top it leaves is checked here.
        if (MCB_UNLIKELY(mDecodedCodeSize != mCode.size() || mCallFrameMethods != mMethods.size()))
            refreshDecoded(handlers, MCB_COMPUTED_GOTO);
        base = reinterpret_cast<std::uintptr_t>(mDecoded.data());
        codeSize = mExecCodeSize;
        frameWords = mCallFrameWords.data();
        methodCount = mCallFrameMethods;
        const TInt32 pc = wrapAdd(mState.programCounter, LENGTH(NATIVE));
        GO(pc);
        HEAP_CHANGED();
        T = mState.stackTop;
        checkTop(T);
        if (MCB_UNLIKELY(TUint64(TInt64(pc)) >= TUint64(codeSize))) {
            if (pc < 0) {
                SAVE();
                return;
            }
            checkCodeAddress(pc, "program counter");
        }
        DISPATCH();
    }

    stack_fault:
        stackFault(TInt32(T));
    } catch (...) {
        SAVE();
        SETTLE_STEPS();
        throw;
    }

#undef AT
#undef PC
#undef GO
#undef SAVE
#undef PUSH
#undef SETTLE_STEPS
#undef SAFE_POINT
#undef ALLOCATING
#undef HEAP_CHANGED
#undef OP
#undef SPECIAL
#undef DISPATCH
#undef NEXT
#undef NEXT_SAME
#undef RUN_FALLBACK
#undef BRANCH_AT
#undef RETURN_TO
#undef LENGTH
#undef PART
#undef SLOT_IMMEDIATE_OPERANDS
#undef SLOT_SLOT_OPERANDS
#undef UPDATE_SLOT
#undef STEP_SLOT
#undef BINARY
#undef INTO_WORD
#undef INTO_BYTE
#undef LEAF_OPERATION
#undef LEAF_STORE
#undef LEAF_OPERATION_STORE
#undef ASSIGN_SLOT
}

void VirtualMachine::enterFrame(TInt32 method, TInt32 returnSlot) {
    TInt32 base = returnSlot;
    if (method >= 0) {
        const MethodGCInfo& info = mMethods[method];
        base = wrapSub(wrapSub(returnSlot, info.parameterWords), info.resultWords);
    } else {
        method = -1;
    }
    if (!mCalls.push(method, base)) callStackOverflow();
}
