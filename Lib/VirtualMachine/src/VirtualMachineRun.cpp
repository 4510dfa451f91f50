// The interpreter: one handler per instruction of the instruction table,
// dispatched through a table of label addresses where the compiler supports it
// (a switch otherwise).
//
// The program counter and the stack top live in locals while the loop runs;
// they are written back to the machine state before anything that reads it
// (natives, allocation, collection) and, by the handler at the end, whenever
// an error leaves the loop. Every handler starts with the stack top inside the
// operand stack; handlers that move it by an operand amount check the new
// value before they touch a slot, and the dispatch after a handler that moves
// it by a fixed amount checks it there.
//
// Every access through an address held in a word is checked: loads against
// the committed VM memory, stores against the data region.
#include <climits>
#include <cstring>

#include "ErrorHandling.h"
#include "HeapEntry.h"
#include "Instructions.h"
#include "OVector.h"
#include "VirtualMachine.h"

#if defined(__GNUC__)
// GCC and Clang support labels as values, so each handler can jump straight to the next handler's
// label instead of going back through a switch.
#define MCB_COMPUTED_GOTO 1
// Only a hint that the condition is rarely true; the condition is still evaluated, and !!(x) turns
// it into 0 or 1.
#define MCB_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
// Other compilers use the switch form and plain conditions.
#define MCB_COMPUTED_GOTO 0
#define MCB_UNLIKELY(x) (x)
#endif

namespace {

// ---- Operands: little-endian, unaligned.

inline TInt32 readI32(const TUint8* p) {
    TUint32 v;
    // Operands may sit at any code offset, so the bytes are copied rather than read through an
    // aligned pointer.
    std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    // Big-endian hosts swap the bytes, so the operand bytes 01 00 00 00 read as 1 on every host.
    v = __builtin_bswap32(v);
#endif
    return TInt32(v);
}
inline TInt32 readI16(const TUint8* p) {
    // The bytes FE FF give 0xFFFE, which reads as -2.
    return TInt16(TUint16(p[0] | (p[1] << 8)));
}
inline TInt32 readS8(const TUint8* p) {
    // The byte 0xFF reads as -1.
    return TInt8(p[0]);
}

// ---- Memory behind words.

[[noreturn]] __attribute__((noinline, cold)) void accessFault(VmWord address, TUint32 bytes, bool write) {
    // A null address is reported as a null pointer; any other address goes to VmMemory::refuse
    // with its size and direction.
    if (address == 0) ErrorHandling::throwError(ErrorHandling::NullPointer, "NULL pointer");
    VmMemory::refuse(address, bytes, write);
}

template <typename T>
inline T loadAt(VmWord address) {
    // Loads are checked against the readable region before any byte is touched.
    if (MCB_UNLIKELY(!VmMemory::isReadable(address, sizeof(T)))) accessFault(address, sizeof(T), false);
    T value;
    // Copied by memcpy because a VM address need not be aligned for T.
    std::memcpy(&value, VmMemory::toPointer(address), sizeof(T));
    return value;
}

template <typename T>
inline void storeAt(VmWord address, T value) {
    // Stores are checked against the writable region, which is narrower than the readable one.
    if (MCB_UNLIKELY(!VmMemory::isWritable(address, sizeof(T)))) accessFault(address, sizeof(T), true);
    std::memcpy(VmMemory::toPointer(address), &value, sizeof(T));
}

inline TInt32 loadWord(TInt32 address) {
    return loadAt<TInt32>(VmWord(address));
}
inline void storeWord(TInt32 address, TInt32 value) {
    storeAt<TInt32>(VmWord(address), value);
}

// Checks a block of `words` words at `address` for reading or writing.
void checkBlock(TInt32 address, TInt32 words, bool write) {
    // The count is widened to 64 bits before it is multiplied, so a count of 0x40000000 words
    // gives 4294967296 bytes and is refused instead of wrapping to 0.
    const TUint64 bytes = TUint64(TUint32(words)) * 4;
    const VmWord a = VmWord(address);
    const bool ok = bytes <= UINT32_MAX &&
                    (write ? VmMemory::isWritable(a, TUint32(bytes)) : VmMemory::isReadable(a, TUint32(bytes)));
    // The size in the report is capped at UINT32_MAX when the block is larger than that.
    if (!ok) accessFault(a, bytes > UINT32_MAX ? UINT32_MAX : TUint32(bytes), write);
}

[[noreturn]] __attribute__((noinline, cold)) void negativeCount(TInt32 n) {
    OString detail("negative word count: ");
    detail.append(OString::fromInt(n));
    ErrorHandling::throwError(ErrorHandling::Runtime, detail);
}

inline void checkCount(TInt32 n) {
    // Counts come from operands, so a negative one is rejected before it reaches any pointer
    // arithmetic or memset size.
    if (MCB_UNLIKELY(n < 0)) negativeCount(n);
}

[[noreturn]] __attribute__((noinline, cold)) void divisionByZero() {
    ErrorHandling::throwError(ErrorHandling::DivisionByZero, "Division by zero.");
}

// ---- Arithmetic with the machine's rules.

inline TInt32 wrapAdd(TInt32 a, TInt32 b) {
    // Unsigned arithmetic gives two's-complement wrapping without signed overflow, so INT_MAX + 1
    // gives INT_MIN.
    return TInt32(TUint32(a) + TUint32(b));
}
inline TInt32 wrapSub(TInt32 a, TInt32 b) {
    return TInt32(TUint32(a) - TUint32(b));
}
inline TInt32 wrapMul(TInt32 a, TInt32 b) {
    return TInt32(TUint32(a) * TUint32(b));
}
inline TInt32 divide(TInt32 a, TInt32 b) {
    if (MCB_UNLIKELY(b == 0)) divisionByZero();
    // A divisor of -1 is handled apart because INT_MIN / -1 overflows in C++; here it gives
    // INT_MIN, and any other dividend gives its negation.
    return b == -1 ? wrapSub(0, a) : a / b;
}
inline TInt32 remainder(TInt32 a, TInt32 b) {
    if (MCB_UNLIKELY(b == 0)) divisionByZero();
    // Any number modulo -1 is 0, and INT_MIN % -1 would overflow, so 0 is returned without
    // dividing.
    return b == -1 ? 0 : a % b;
}
// The byte forms divide the low bytes; a divisor whose low byte is 0 is a
// division by zero.
inline TInt32 divideBytes(TInt32 a, TInt32 b) {
    // A divisor such as 0x100 has low byte 0 and counts as division by zero. The quotient is not
    // cut back to a byte, so -128 / -1 gives 128.
    return divide(TInt8(a), TInt8(b));
}
inline TInt32 remainderBytes(TInt32 a, TInt32 b) {
    return remainder(TInt8(a), TInt8(b));
}

inline TInt32 shiftLeft(TInt32 a, TInt32 count) {
    // Shifting a 32-bit value by 32 or more is undefined in C++; here the result is 0 instead.
    // Callers pass only counts of 0 or more.
    return count >= 32 ? 0 : TInt32(TUint32(a) << count);
}
inline TInt32 shiftRight(TInt32 a, TInt32 count) {
    // Counts of 32 or more shift by 31, which leaves 0 or -1 by sign; for example, -8 with count
    // 40 gives -1.
    return a >> (count >= 32 ? 31 : count);
}
// SHL: left by 0..31, arithmetically right by -31..-1, otherwise 0.
inline TInt32 shl(TInt32 a, TInt32 b) {
    // The range tests come before -b, so INT_MIN is never negated. For example, shl(8, -3) shifts
    // right by 3 to give 1, and shl(8, 32) gives 0.
    if (b >= 0 && b <= 31) return shiftLeft(a, b);
    if (b < 0 && b >= -31) return shiftRight(a, -b);
    return 0;
}
// SHR: the mirror of SHL.
inline TInt32 shr(TInt32 a, TInt32 b) {
    // For example, shr(-16, 2) gives -4, and shr(1, -4) gives 16.
    if (b >= 0 && b <= 31) return shiftRight(a, b);
    if (b < 0 && b >= -31) return shiftLeft(a, -b);
    return 0;
}
// SHL_TO_B: left by a positive count, otherwise arithmetically right by the
// count's byte taken unsigned.
inline TInt32 shlByte(TInt32 a, TInt32 b) {
    const TInt32 c = TInt8(b);
    // Both paths shift the sign-extended low byte of a, and the result keeps its high bits for
    // INTO_BYTE to cut. For example, a = 0x40 with b = 2 gives 0x100, which stores as byte 0. With
    // b = 0xFE, c is -2, so the right shift by 254 clamps to 31.
    return c > 0 ? shiftLeft(TInt8(a), c) : shiftRight(TInt8(a), TUint8(b));
}
// SHR_TO_B: arithmetically right by a positive count, otherwise left by the
// count's byte taken unsigned.
inline TInt32 shrByte(TInt32 a, TInt32 b) {
    const TInt32 c = TInt8(b);
    // With a = 0x80 and b = 3, -128 >> 3 gives -16, which stores as 0xF0. With b = 0x80, c is
    // -128, so the left shift by 128 gives 0.
    return c > 0 ? shiftRight(TInt8(a), c) : shiftLeft(TInt8(a), TUint8(b));
}

inline TInt32 truth(bool b) {
    // Comparisons, NOT and the logical operators give -1 for true, all bits set. BOOL_EQ and
    // BOOL_NE give 1 instead.
    return b ? -1 : 0;
}

// Exception matching: the record's class, or one of the thrown class's
// ancestors through the exception-parent table.
bool catches(TInt32 recordClass, TInt32 thrownClass, const Vec<int>& parents) {
    // A record class below 1 catches everything, and an exact match needs no walk.
    if (recordClass < 1 || recordClass == thrownClass) return true;
    TInt32 k = thrownClass;
    // k is range-checked before each lookup, and the step bound ends the walk on a cycle in the
    // table. If parents[5] is 3 and parents[3] is 0, a class-5 throw matches record 3 on the first
    // step. Record 2 fails once k reaches 0.
    for (TInt32 steps = 0; k >= 0 && k < parents.size() && steps <= parents.size(); ++steps) {
        k = parents.data()[k];
        // A parent of 0 or below ends the chain without a match.
        if (k <= 0) return false;
        if (k == recordClass) return true;
    }
    return false;
}

// Casts: the class chain through the cast-parent table reaches `target`.
bool isSubclass(TInt32 k, TInt32 target, const Vec<int>& parents) {
    // k is compared before it is looked up, so a class always passes a cast to itself. The step
    // bound ends the walk on a cycle.
    for (TInt32 steps = 0; steps <= parents.size(); ++steps) {
        if (k == target) return true;
        // A chain ends at a number outside the table, such as -1 for no parent.
        if (k < 0 || k >= parents.size()) return false;
        k = parents.data()[k];
    }
    return false;
}

TInt32 newArrayObject(VMHeap& heap, TInt32 elementSize) {
    // The element size in bytes picks the vector class: 1 for bytes, and 4, 8, 12 or 16 for one to
    // four words. Any other size is refused as bad bytecode.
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
    // NEW may only make entry types in the live range, and GC_CODE_NATIVE is refused even though
    // it lies in that range.
    if (type < kFirstLiveHeapType || type > kLastLiveHeapType || type == GC_CODE_NATIVE)
        ErrorHandling::throwError(ErrorHandling::Runtime, "Invalid mem alloc gc code");
}

[[noreturn]] void invalidOpcode(TInt8 opcode) {
    OString detail("Internal error: invalid opcode ");
    // The opcode is reported as a signed byte, so 0xFF shows as -1.
    detail.append(OString::fromInt(opcode));
    ErrorHandling::throwError(ErrorHandling::Runtime, detail);
}

// What the collection budget counts for a string (object, cell and text) and
// for an array object.
constexpr TInt64 kStringBytes = 64;
// Flat estimates for the collection budget, not measured sizes.
constexpr TInt64 kArrayBytes = 96;

}  // namespace

void VirtualMachine::run() {
    // refreshCode runs before the code pointer is taken; the NATIVE handler takes the pointer
    // again after every native.
    refreshCode();
    const TUint8* code = mExecCode.data();
    TInt32* const S = mState.stack;
    TInt32 pc = mState.programCounter;
    TInt32 T = mState.stackTop;
    // A negative program counter means the machine has stopped. RETURN to -1 and a native can both
    // leave one, and run then does nothing.
    if (pc < 0) return;
    checkCodeAddress(pc, "program counter");
    // Every handler assumes it starts with T inside the operand stack, so the first handler needs
    // this check.
    checkTop(T);
    // The 8-bit form of each paired instruction sets n and length and jumps to the shared label;
    // the 32-bit form sets them and falls through into it.
    TInt32 n = 0, length = 0;  // count operand and length of the two-width instructions

#define SAVE() (mState.programCounter = pc, mState.stackTop = T)
// Used after uncaughtException, which may leave a new program counter and stack top in the state.
#define RESTORE() (pc = mState.programCounter, T = mState.stackTop)
#define PUSH(v) (S[++T] = (v))

#if MCB_COMPUTED_GOTO
    void* dispatch[256];
    // Every byte without a handler dispatches to op_invalid, and 256 entries cover every TUint8
    // opcode.
    for (void*& target : dispatch) target = &&op_invalid;
#define MCB_DISPATCH_ENTRY(op, name, length, a, b, c) dispatch[op] = &&op_##name;
    // MCB_INSTRUCTIONS expands the entry macro once per instruction in the table, filling in that
    // instruction's label.
    MCB_INSTRUCTIONS(MCB_DISPATCH_ENTRY)
#undef MCB_DISPATCH_ENTRY
#define OP(name) op_##name:
#define DISPATCH() goto* dispatch[code[pc]]
#else
#define OP(name) case TUint8(Opcode::name):
#define DISPATCH() goto next
#endif
    // After a handler that moved the stack top by a fixed amount.
#define NEXT(len)                                                                  \
    do {                                                                           \
        pc += (len);                                                               \
        if (MCB_UNLIKELY(TUint32(T + 1) > TUint32(kStackWords))) goto stack_fault; \
        DISPATCH();                                                                \
    } while (0)
    // After a handler that left the stack top as it was.
#define NEXT_SAME(len) \
    do {               \
        pc += (len);   \
        DISPATCH();    \
    } while (0)
    // Continues at a code index that a jump computed; backward jumps are safe points.
#define JUMP_TO(target)                                                            \
    do {                                                                           \
        const TInt64 to = (target);                                                \
        if (MCB_UNLIKELY(TUint64(to) >= TUint64(mExecCodeSize))) {                 \
            checkCodeAddress(to, "jump target");                                   \
        }                                                                          \
        const bool backward = to <= pc;                                            \
        pc = TInt32(to);                                                           \
        if (backward) SAFE_POINT();                                                \
        if (MCB_UNLIKELY(TUint32(T + 1) > TUint32(kStackWords))) goto stack_fault; \
        DISPATCH();                                                                \
    } while (0)
#define SAFE_POINT()                                             \
    do {                                                         \
        if (MCB_UNLIKELY(--mStepsLeft < 0 || collectionDue())) { \
            SAVE();                                              \
            safePoint();                                         \
        }                                                        \
    } while (0)
    // Counts an allocation of the interpreter for the collection budget.
#define ALLOCATING(bytes) (SAVE(), mAllocatedBytes += TInt64(bytes) + HeapEntry::kOverhead)
#define OPERAND(offset) (code + pc + (offset))
#define BINARY(expression)         \
    do {                           \
        const TInt32 a = S[T - 1]; \
        const TInt32 b = S[T];     \
        S[--T] = (expression);     \
        NEXT(1);                   \
    } while (0)
    // Word at S[T-1] combined with S[T]; pops both.
#define INTO_WORD(expression)               \
    do {                                    \
        const TInt32 address = S[T - 1];    \
        const TInt32 b = S[T];              \
        const TInt32 a = loadWord(address); \
        storeWord(address, (expression));   \
        T -= 2;                             \
        NEXT(1);                            \
    } while (0)
    // Byte at S[T-1] combined with S[T]; pops both.
#define INTO_BYTE(expression)                            \
    do {                                                 \
        const VmWord address = VmWord(S[T - 1]);         \
        const TInt32 b = S[T];                           \
        const TInt32 a = TInt8(loadAt<TUint8>(address)); \
        storeAt<TUint8>(address, TUint8(expression));    \
        T -= 2;                                          \
        NEXT(1);                                         \
    } while (0)

    try {
#if MCB_COMPUTED_GOTO
        // The stack checks in NEXT and JUMP_TO accept T from -1, an empty stack, up to kStackWords
        // - 1. Casting T + 1 to unsigned turns T = -2 into 0xFFFFFFFF, so one comparison rejects
        // both ends.
        DISPATCH();
#else
    next:
        // Every handler ends in NEXT, NEXT_SAME, JUMP_TO or a goto that reaches the next label, so
        // control comes back here after each instruction.
        switch (code[pc]) {
#endif

        OP(NOP) NEXT_SAME(1);

        OP(PUSH_SLOT8) {
            // The operand counts from T + 1, so -1 reads S[T] as DUP does, and -2 reads S[T-1].
            const TInt32 v = S[T + 1 + readS8(OPERAND(1))];
            PUSH(v);
            NEXT(2);
        }
        OP(PUSH_SLOT32) {
            // The 32-bit form is computed in 64 bits and range-checked, because its operand can
            // reach anywhere.
            const TInt64 i = TInt64(T) + 1 + readI32(OPERAND(1));
            if (i < 0 || i >= kStackWords)
                ErrorHandling::throwError(ErrorHandling::Runtime, "slot outside the operand stack");
            const TInt32 v = S[i];
            PUSH(v);
            NEXT(5);
        }
        OP(PUSH_DEREF1) {
            // Each loadWord is checked, so DEREF2 and DEREF3 fail at whichever level holds a bad
            // address.
            const TInt32 v = loadWord(S[T + 1 + readS8(OPERAND(1))]);
            PUSH(v);
            NEXT(2);
        }
        OP(PUSH_DEREF2) {
            const TInt32 v = loadWord(loadWord(S[T + 1 + readS8(OPERAND(1))]));
            PUSH(v);
            NEXT(2);
        }
        OP(PUSH_DEREF3) {
            const TInt32 v = loadWord(loadWord(loadWord(S[T + 1 + readS8(OPERAND(1))])));
            PUSH(v);
            NEXT(2);
        }
        OP(PUSH_SLOTADDR8) {
            // Turns a stack index into a VM address, so bytecode can take the address of a stack
            // slot.
            const TInt32 v = TInt32(slotAddress(T + 1 + readS8(OPERAND(1))));
            PUSH(v);
            NEXT(2);
        }
        OP(PUSH_SLOTADDR32) {
            const TInt32 v = TInt32(slotAddress(wrapAdd(T + 1, readI32(OPERAND(1)))));
            PUSH(v);
            NEXT(5);
        }
        OP(DUP) {
            const TInt32 v = S[T];
            PUSH(v);
            NEXT(1);
        }
        OP(DEREF) {
            S[T] = loadWord(S[T]);
            NEXT_SAME(1);
        }
        OP(PUSH_GLOBALS) {
            // Pushes the global data block of the image the operand names, which is 0 for an image
            // without global data.
            const TInt32 v = mGlobalBlocks[readS8(OPERAND(1))];
            PUSH(v);
            NEXT(2);
        }
        OP(FIELD_ADDR8) {
            // A null base is refused here. A non-null result is checked only when it is loaded
            // from or stored to. Operand 3 adds 12 bytes.
            if (S[T] == 0) accessFault(0, 4, false);
            S[T] = wrapAdd(S[T], 4 * readS8(OPERAND(1)));
            NEXT_SAME(2);
        }
        OP(FIELD_ADDR32) {
            if (S[T] == 0) accessFault(0, 4, false);
            // wrapMul keeps four times a large operand from overflowing.
            S[T] = wrapAdd(S[T], wrapMul(4, readI32(OPERAND(1))));
            NEXT_SAME(5);
        }
        OP(BOX_CELL) {
            // ALLOCATING writes pc and T back before the heap is called and counts the bytes plus
            // the entry overhead. BOX_WORD differs from this only in the heap type it gives.
            ALLOCATING(4);
            const TInt32 r = mHeap.allocateWords(1, GC_CODE_POINTER_CELL);
            HeapEntry::ofReference(r)->words()[0] = S[T];
            S[T] = r;
            NEXT_SAME(1);
        }
        OP(BOX_WORD) {
            ALLOCATING(4);
            const TInt32 r = mHeap.allocateWords(1, GC_CODE_WORDS);
            HeapEntry::ofReference(r)->words()[0] = S[T];
            S[T] = r;
            NEXT_SAME(1);
        }
        OP(MAKE_ARRAY8) {
            n = readS8(OPERAND(1));
            length = 2;
            goto make_array;
        }
        OP(MAKE_ARRAY32) {
            n = readI32(OPERAND(1));
            length = 5;
        }
    make_array : {
        // MAKE_ARRAY pops n words into a new entry and leaves its reference in the lowest popped
        // slot. With T 10 and n 3, it copies S[8] to S[10], and then T is 8. With n 0, T rises by
        // one, so checkTop(T + 1) covers that push.
        checkCount(n);
        checkTop(TInt64(T) - n + 1);
        // The words are still on the stack when SAVE runs inside ALLOCATING; they are copied only
        // after the allocation returns.
        ALLOCATING(4 * TInt64(n));
        const TInt32 r = mHeap.allocateWords(n, GC_CODE_WORDS);
        if (n > 0) std::memcpy(HeapEntry::ofReference(r)->words(), S + T - n + 1, size_t(n) * 4);
        T = T - n + 1;
        S[T] = r;
        NEXT(length);
    }
        OP(ADJUST8) {
            n = readS8(OPERAND(1));
            length = 2;
            goto adjust;
        }
        OP(ADJUST32) {
            n = readI32(OPERAND(1));
            length = 5;
        }
    adjust : {
        // A positive n pushes zeroed slots, and a negative n drops slots. With T 5, n 2 zeroes
        // S[6] and S[7] and gives T 7; n -3 gives T 2.
        checkTop(TInt64(T) + n);
        if (n > 0) std::memset(S + T + 1, 0, size_t(n) * 4);
        T += n;
        NEXT_SAME(length);
    }
        OP(JZ16) {
            // The condition is popped whether or not the jump is taken.
            const bool zero = S[T--] == 0;
            // Offsets count from the operand's last byte, so a 16-bit offset of 1 lands on pc + 3,
            // the next instruction. The sum is formed in 64 bits so it cannot overflow.
            if (zero) JUMP_TO(TInt64(pc) + 2 + readI16(OPERAND(1)));
            NEXT(3);
        }
        OP(JZ32) {
            const bool zero = S[T--] == 0;
            // Here the operand's last byte is pc + 4, so an offset of 1 again lands on the next
            // instruction.
            if (zero) JUMP_TO(TInt64(pc) + 4 + readI32(OPERAND(1)));
            NEXT(5);
        }
        // JUMP_TO checks the target as unsigned, so a negative target also fails. A jump to its
        // own or an earlier address passes a safe point, which bounds every loop.
        OP(JMP16) JUMP_TO(TInt64(pc) + 2 + readI16(OPERAND(1)));
        OP(JMP32) JUMP_TO(TInt64(pc) + 4 + readI32(OPERAND(1)));
        OP(PUSH_I32) {
            PUSH(readI32(OPERAND(1)));
            NEXT(5);
        }
        OP(PUSH_I64) {
            // The first operand word goes into the lower slot.
            PUSH(readI32(OPERAND(1)));
            PUSH(readI32(OPERAND(5)));
            NEXT(9);
        }
        OP(PUSH_STRING) {
            const OString& text = mStrings[readI32(OPERAND(1))];
            ALLOCATING(kStringBytes);
            // Each run of the instruction makes a new string object and cell; strings are not
            // shared between runs.
            PUSH(mHeap.allocateString(text).cell);
            NEXT(5);
        }
        OP(STORE_W)
        OP(STORE_W2) {
            // S[T-1] is the address and S[T] the value, and both are popped.
            storeWord(S[T - 1], S[T]);
            T -= 2;
            NEXT(1);
        }
        OP(SET_CLASS) {
            // Pops the reference and writes the class number into its first word, which CHECK_CAST
            // and INSTANCE_OF read back.
            const TInt32 r = S[T--];
            storeWord(r, readI32(OPERAND(1)));
            NEXT(5);
        }
        OP(CHECK_CAST) {
            // The reference stays on the stack. A null reference fails in loadWord as a null
            // pointer before any class is compared.
            if (!isSubclass(loadWord(S[T]), readI32(OPERAND(1)), mClassParents))
                ErrorHandling::throwError(ErrorHandling::DynamicCast);
            NEXT_SAME(5);
        }
        OP(INSTANCE_OF) {
            S[T] = truth(isSubclass(loadWord(S[T]), readI32(OPERAND(1)), mClassParents));
            NEXT_SAME(5);
        }
        OP(NATIVE)
        OP(EXT_NATIVE) {
            // Both forms take a signed group byte and a signed index byte and are three bytes
            // long.
            const bool extension = code[pc] == TUint8(Opcode::EXT_NATIVE);
            const TInt32 group = readS8(OPERAND(1));
            const TInt32 index = readS8(OPERAND(2));
            // The native reads and may change the stack top and program counter, so both are
            // written back first.
            SAVE();
            if (extension)
                extensionNativeCall(group, index);
            else
                nativeCall(group, index);
            // A native may load an image (which moves the code) or move the
            // program counter; the stack top it leaves is checked here.
            refreshCode();
            code = mExecCode.data();
            // The run resumes three bytes past the counter the native leaves, so a native that
            // keeps it continues after this instruction.
            pc = wrapAdd(mState.programCounter, 3);
            T = mState.stackTop;
            // A native may leave any stack top, and this path does not go through NEXT, so the top
            // is checked here.
            checkTop(T);
            // Stops the run when the counter the native set, plus 3, is still negative.
            if (pc < 0) {
                SAVE();
                return;
            }
            checkCodeAddress(pc, "program counter");
            DISPATCH();
        }
        OP(ZERO_WORDS8) {
            n = readS8(OPERAND(1));
            length = 2;
            goto zero_words;
        }
        OP(ZERO_WORDS32) {
            n = readI32(OPERAND(1));
            length = 5;
        }
    zero_words : {
        checkCount(n);
        const TInt32 address = S[T];
        // The whole block is checked before memset, so a bad range writes nothing. The address is
        // then popped.
        checkBlock(address, n, true);
        std::memset(VmMemory::toPointer(VmWord(address)), 0, size_t(n) * 4);
        --T;
        NEXT(length);
    }
        OP(COPY_WORDS8) {
            n = readS8(OPERAND(1));
            length = 2;
            goto copy_words;
        }
        OP(COPY_WORDS32) {
            n = readI32(OPERAND(1));
            length = 5;
        }
    copy_words : {
        checkCount(n);
        // S[T] is the source and S[T-1] the destination. Only the source is popped, so the
        // destination address stays on the stack.
        const TInt32 from = S[T];
        const TInt32 to = S[T - 1];
        checkBlock(from, n, false);
        // Both blocks are checked before the first store, so a bad range copies nothing. Upward
        // copying spreads the first word: from A to A + 4 with n 3 fills A + 4 to A + 12 with the
        // word at A.
        checkBlock(to, n, true);
        // Word by word upwards, as overlapping copies expect.
        for (TInt32 i = 0; i < n; ++i) storeWord(to + 4 * i, loadWord(from + 4 * i));
        --T;
        NEXT(length);
    }
        OP(LOAD_WORDS8) {
            n = readS8(OPERAND(1));
            length = 2;
            goto load_words;
        }
        OP(LOAD_WORDS32) {
            n = readI32(OPERAND(1));
            length = 5;
        }
    load_words : {
        checkCount(n);
        const TInt32 from = S[T];
        if (from == 0) accessFault(0, 4, false);
        // The address slot is replaced by the n words. With T 4 and n 3, they fill S[4] to S[6]
        // and T becomes 6; n 0 just pops the address.
        checkTop(TInt64(T) - 1 + n);
        checkBlock(from, n, false);
        // memmove handles a source that lies inside the operand stack, such as an address from
        // PUSH_SLOTADDR.
        if (n > 0) std::memmove(S + T, VmMemory::toPointer(VmWord(from)), size_t(n) * 4);
        T = T - 1 + n;
        NEXT_SAME(length);
    }
        OP(STORE_WORDS8) {
            n = readS8(OPERAND(1));
            length = 2;
            goto store_words;
        }
        OP(STORE_WORDS32) {
            n = readI32(OPERAND(1));
            length = 5;
        }
    store_words : {
        checkCount(n);
        // The address lies below the n words and is popped with them. With n 2 and T 7, S[6] and
        // S[7] are stored at the address in S[5], and T becomes 4. The check makes sure that
        // address slot exists.
        checkTop(TInt64(T) - n - 1);
        const TInt32 to = S[T - n];
        if (to == 0) accessFault(0, 4, true);
        checkBlock(to, n, true);
        if (n > 0) std::memmove(VmMemory::toPointer(VmWord(to)), S + T - n + 1, size_t(n) * 4);
        T = T - n - 1;
        NEXT_SAME(length);
    }
        OP(SEXT8_N) {
            n = readS8(OPERAND(1));
            // Sign-extends the low bytes of the top n slots in place; n of 0 or below changes
            // nothing.
            if (n > 0) checkTop(TInt64(T) - n);
            for (TInt32 i = 0; i < n; ++i) S[T - i] = TInt8(S[T - i]);
            NEXT_SAME(2);
        }
        OP(STORE_ZERO_W) {
            // Pops the address; the STORE_ZERO forms write 0 in a word, a half-word or a byte.
            storeWord(S[T--], 0);
            NEXT(1);
        }
        OP(STORE_ZERO_H) {
            storeAt<TUint16>(VmWord(S[T--]), 0);
            NEXT(1);
        }
        OP(STORE_ZERO_B) {
            storeAt<TUint8>(VmWord(S[T--]), 0);
            NEXT(1);
        }
        OP(STORE_H) {
            // Stores the low 16 bits of S[T] at the address in S[T-1] and pops both.
            storeAt<TUint16>(VmWord(S[T - 1]), TUint16(S[T]));
            T -= 2;
            NEXT(1);
        }
        OP(STORE_B) {
            storeAt<TUint8>(VmWord(S[T - 1]), TUint8(S[T]));
            T -= 2;
            NEXT(1);
        }
        // a is S[T-1] and b is S[T], and the result replaces a. Pushing 7 then 2 and running SUB
        // leaves 5.
        OP(ADD) BINARY(wrapAdd(a, b));
        OP(SUB) BINARY(wrapSub(a, b));
        OP(MUL) BINARY(wrapMul(a, b));
        OP(DIV) BINARY(divide(a, b));
        OP(REM) BINARY(remainder(a, b));
        OP(DIV_B) BINARY(divideBytes(a, b));
        OP(REM_B) BINARY(remainderBytes(a, b));
        OP(NEG) {
            // INT_MIN negates to itself.
            S[T] = wrapSub(0, S[T]);
            NEXT_SAME(1);
        }
        OP(INC_W) {
            // Pops the address and pushes nothing; the updated word stays in memory only.
            const TInt32 address = S[T--];
            storeWord(address, wrapAdd(loadWord(address), 1));
            NEXT(1);
        }
        OP(DEC_W) {
            const TInt32 address = S[T--];
            storeWord(address, wrapSub(loadWord(address), 1));
            NEXT(1);
        }
        OP(INC_B) {
            const VmWord address = VmWord(S[T--]);
            // A byte of 0xFF wraps to 0.
            storeAt<TUint8>(address, TUint8(loadAt<TUint8>(address) + 1));
            NEXT(1);
        }
        OP(DEC_B) {
            const VmWord address = VmWord(S[T--]);
            storeAt<TUint8>(address, TUint8(loadAt<TUint8>(address) - 1));
            NEXT(1);
        }
        // S[T-1] holds the address and S[T] the operand. A word of 10 with an operand of 3 becomes
        // 13 under ADD_TO_W, and both slots are popped.
        OP(ADD_TO_W) INTO_WORD(wrapAdd(a, b));
        OP(SUB_FROM_W) INTO_WORD(wrapSub(a, b));
        OP(MUL_INTO_W) INTO_WORD(wrapMul(a, b));
        // The byte is read sign-extended, so a plain add cannot overflow, and the store keeps only
        // the low byte.
        OP(ADD_TO_B) INTO_BYTE(a + b);
        OP(SUB_FROM_B) INTO_BYTE(a - b);
        OP(MUL_INTO_B) INTO_BYTE(wrapMul(a, b));
        OP(DIV_INTO_W) INTO_WORD(divide(a, b));
        OP(REM_INTO_W) INTO_WORD(remainder(a, b));
        OP(DIV_INTO_B) INTO_BYTE(divideBytes(a, b));
        OP(REM_INTO_B) INTO_BYTE(remainderBytes(a, b));
        OP(EQ) BINARY(truth(a == b));
        OP(LT) BINARY(truth(a < b));
        OP(LE) BINARY(truth(a <= b));
        OP(NE) BINARY(truth(a != b));
        OP(GT) BINARY(truth(a > b));
        OP(GE) BINARY(truth(a >= b));
        // Only the low 16 bits are compared, taken as signed, so 0x18000 equals 0x8000.
        OP(EQ_H) BINARY(truth(TInt16(a) == TInt16(b)));
        OP(LT_H) BINARY(truth(TInt16(a) < TInt16(b)));
        OP(LE_H) BINARY(truth(TInt16(a) <= TInt16(b)));
        OP(NE_H) BINARY(truth(TInt16(a) != TInt16(b)));
        OP(GT_H) BINARY(truth(TInt16(a) > TInt16(b)));
        OP(GE_H) BINARY(truth(TInt16(a) >= TInt16(b)));
        // Only the low bytes are compared, taken as signed, so 0x1FF equals -1.
        OP(EQ_B) BINARY(truth(TInt8(a) == TInt8(b)));
        OP(LT_B) BINARY(truth(TInt8(a) < TInt8(b)));
        OP(LE_B) BINARY(truth(TInt8(a) <= TInt8(b)));
        OP(NE_B) BINARY(truth(TInt8(a) != TInt8(b)));
        OP(GT_B) BINARY(truth(TInt8(a) > TInt8(b)));
        OP(GE_B) BINARY(truth(TInt8(a) >= TInt8(b)));
        OP(AND) BINARY(a & b);
        OP(OR) BINARY(a | b);
        OP(XOR) BINARY(a ^ b);
        OP(SHL) BINARY(shl(a, b));
        OP(SHR) BINARY(shr(a, b));
        // The count is the unsigned low byte of b, so 0x100 shifts by 0, and counts of 32 or more
        // give 0.
        OP(SHL_B) BINARY(shiftLeft(TInt8(a), TUint8(b)));
        OP(SHR_B) BINARY(shiftRight(TInt8(a), TUint8(b)));
        OP(AND_TO_W) INTO_WORD(a & b);
        OP(OR_TO_W) INTO_WORD(a | b);
        OP(XOR_TO_W) INTO_WORD(a ^ b);
        OP(AND_TO_B) INTO_BYTE(a & b);
        OP(OR_TO_B) INTO_BYTE(a | b);
        OP(XOR_TO_B) INTO_BYTE(a ^ b);
        OP(SHL_TO_W) INTO_WORD(shl(a, b));
        OP(SHR_TO_W) INTO_WORD(shr(a, b));
        OP(SHL_TO_B) INTO_BYTE(shlByte(a, b));
        OP(SHR_TO_B) INTO_BYTE(shrByte(a, b));
        OP(INT_TO_STRING) {
            ALLOCATING(kStringBytes);
            // The number on top is replaced by the cell of a new string made by OString::fromInt.
            S[T] = mHeap.allocateString(OString::fromInt(S[T])).cell;
            NEXT_SAME(1);
        }
        OP(ZEXT_B) {
            // Keeps the low byte unsigned, so -1 becomes 255.
            S[T] &= 0xFF;
            NEXT_SAME(1);
        }
        OP(PUSH_TRUE) {
            PUSH(-1);
            NEXT(1);
        }
        OP(PUSH_FALSE) {
            PUSH(0);
            NEXT(1);
        }
        OP(NOT) {
            // A logical not: any nonzero value gives 0 and zero gives -1, so NOT of 1 is 0, not
            // -2.
            S[T] = truth(S[T] == 0);
            NEXT_SAME(1);
        }
        OP(LAND) BINARY(truth(a != 0 && b != 0));
        OP(LOR) BINARY(truth(a != 0 || b != 0));
        OP(LXOR) BINARY(truth((a != 0) != (b != 0)));
        // 5 and -1 are both true, so BOOL_EQ gives 1 for them.
        OP(BOOL_EQ) BINARY((a != 0) == (b != 0) ? 1 : 0);
        OP(BOOL_NE) BINARY((a != 0) != (b != 0) ? 1 : 0);
        OP(FREE) {
            const TInt32 r = S[T--];
            SAVE();
            mHeap.free(r);
            NEXT(1);
        }
        OP(FREE_CELL) {
            // The cell is checked as a live entry before its word is read. The object it holds is
            // freed before the cell, because after that the cell's word could not be read.
            const TInt32 cell = S[T--];
            if (cell == 0) accessFault(0, 4, false);
            SAVE();
            mHeap.liveEntry(cell);
            mHeap.free(loadWord(cell));
            mHeap.free(cell);
            NEXT(1);
        }
        OP(NEW) {
            // The type is the unsigned byte at pc + 1 and the word count the four bytes after it,
            // so NEW is six bytes long.
            const TInt32 type = code[pc + 1];
            const TInt32 n = readI32(OPERAND(2));
            checkAllocationType(type);
            checkCount(n);
            ALLOCATING(4 * TInt64(n));
            PUSH(mHeap.allocateWords(n, type));
            NEXT(6);
        }
        OP(NEW_STORE)
        OP(NEW_STORE_POP) {
            const TInt32 type = code[pc + 1];
            const TInt32 n = readI32(OPERAND(2));
            // levels is the number of pointer cells wrapped around the new entry. With levels 2,
            // the first cell holds the entry, the second holds the first cell, and the second
            // cell's reference is stored.
            const TInt32 levels = readS8(OPERAND(6));
            checkAllocationType(type);
            checkCount(n);
            const TInt32 address = S[T];
            if (address == 0) accessFault(0, 4, true);
            // The target is checked before anything is allocated, so a bad target allocates
            // nothing.
            checkBlock(address, 1, true);
            // Each cell is counted with its overhead; a negative levels adds nothing and wraps no
            // cells.
            ALLOCATING(4 * TInt64(n) + TInt64(levels > 0 ? levels : 0) * (4 + HeapEntry::kOverhead));
            TInt32 r = mHeap.allocateWords(n, type);
            for (TInt32 i = 0; i < levels; ++i) {
                const TInt32 cell = mHeap.allocateWords(1, GC_CODE_POINTER_CELL);
                HeapEntry::ofReference(cell)->words()[0] = r;
                r = cell;
            }
            storeWord(address, r);
            // NEW_STORE keeps the target address on the stack, and NEW_STORE_POP pops it.
            if (code[pc] == TUint8(Opcode::NEW_STORE_POP)) --T;
            NEXT(7);
        }
        OP(CALL) {
            const TInt32 target = readI32(OPERAND(1));
            const TInt32 method = readI32(OPERAND(5));
            checkCodeAddress(target, "call target");
            checkTop(TInt64(T) + 1);
            // Pushes the return address pc + 9, the start of the instruction after this nine-byte
            // CALL. enterFrame takes that slot as the return slot.
            S[++T] = pc + 9;
            enterFrame(method, T);
            pc = target;
            // The safe point comes after the frame is entered, so the method and frame stacks
            // already include the callee.
            SAFE_POINT();
            DISPATCH();
        }
        OP(VCALL) {
            const TInt32 exportIndex = readI32(OPERAND(1));
            const TInt32 classNumber = S[T];
            // The class number on top selects the implementation and is then overwritten by the
            // return address pc + 5.
            const ExportedMethod::MethodEntry* entry = findImplementation(exportIndex, classNumber);
            if (!entry) ErrorHandling::throwError(ErrorHandling::Runtime, "Invalid type in virtual method call");
            checkCodeAddress(entry->codeAddress, "method address");
            S[T] = pc + 5;
            enterFrame(entry->methodNumber, T);
            pc = entry->codeAddress;
            SAFE_POINT();
            DISPATCH();
        }
        OP(RETURN) {
            const TInt32 back = readI32(OPERAND(1));
            const TInt32 drop = readI32(OPERAND(5));
            if (mMethodStack.isEmpty()) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
            // back is the distance from the top to the return address. With T 12 and back 3, the
            // address is S[9]; a drop of 4 then gives T 8.
            const TInt64 at = TInt64(T) - back;
            if (at < 0 || at > T)
                ErrorHandling::throwError(ErrorHandling::Runtime, "return address slot outside the frame");
            const TInt32 to = S[at];
            checkTop(TInt64(T) - drop);
            // A return address of -1 skips the code check, and the run stops below.
            if (to != -1) checkCodeAddress(to, "return address");
            // Every check comes before the frames are removed, so a failed RETURN leaves the
            // method and frame stacks as they were.
            mMethodStack.remove(mMethodStack.size() - 1);
            mFrameStack.remove(mFrameStack.size() - 1);
            T -= drop;
            pc = to;
            if (pc < 0) {
                SAVE();
                return;
            }
            SAFE_POINT();
            DISPATCH();
        }
        OP(TRY) {
            // Records are numbered from 1: the count is raised before the slot is used, and slot 0
            // stays unused.
            if (mTryCount >= kMaxTryRecords)
                ErrorHandling::throwError(ErrorHandling::Runtime, "too many open try records");
            TryRecord& record = mTryRecords[++mTryCount];
            record.classNumber = readI32(OPERAND(1));
            record.savedStackTop = T;
            // The handler is stored as pc + 8 plus the offset, and control goes to the address
            // after it. The saved top and call depth tell THROW how far to unwind.
            record.handler = wrapAdd(pc + 8, readI32(OPERAND(5)));
            record.callDepth = mMethodStack.size();
            NEXT_SAME(9);
        }
        OP(END_TRY) {
            // The signed operand moves the count, so -2 closes the two newest records.
            const TInt32 count = mTryCount + readS8(OPERAND(1));
            if (count < 0 || count > kMaxTryRecords)
                ErrorHandling::throwError(ErrorHandling::Runtime, "END_TRY outside the open try records");
            mTryCount = count;
            NEXT_SAME(2);
        }
        OP(THROW) {
            const TInt32 exception = S[T];
            // A null exception does nothing; it stays on the stack and execution goes on.
            if (exception == 0) NEXT_SAME(1);
            const TInt32 thrownClass = loadWord(exception);
            // Records are taken newest first, and each record that does not match is discarded.
            while (mTryCount > 0) {
                const TryRecord record = mTryRecords[mTryCount--];
                if (!catches(record.classNumber, thrownClass, mClassExceptionParents)) continue;
                checkCodeAddress(TInt64(record.handler) + 1, "exception handler");
                checkTop(TInt64(record.savedStackTop) + 1);
                // Frames above the record's call depth are cut off, and the stack goes back to its
                // saved top with the exception pushed on it.
                if (record.callDepth < mMethodStack.size()) {
                    mMethodStack.resize(record.callDepth);
                    mFrameStack.resize(record.callDepth);
                }
                T = record.savedStackTop + 1;
                S[T] = exception;
                pc = record.handler + 1;
                SAFE_POINT();
                DISPATCH();
            }
            SAVE();
            // With no matching record left, uncaughtException decides where the run goes on;
            // RESTORE takes the counter and top it leaves.
            uncaughtException(exception, thrownClass);
            RESTORE();
            DISPATCH();
        }
        OP(NEW_ARRAY_VAR) {
            const TInt32 size = readS8(OPERAND(1));
            const TInt32 variable = S[T];
            if (variable == 0) accessFault(0, 4, true);
            // The two words of the variable are checked before allocation. newArrayObject refuses
            // a bad size before anything is stored.
            checkBlock(variable, 2, true);
            ALLOCATING(kArrayBytes);
            const TInt32 array = newArrayObject(mHeap, size);
            // The second word gets the element size and the first the array reference; the
            // variable's address is then popped.
            storeWord(wrapAdd(variable, 4), size);
            storeWord(variable, array);
            --T;
            NEXT(2);
        }

#if MCB_COMPUTED_GOTO
    // Reached for every byte that has no handler.
    op_invalid:
#else
            default:
                break;
        }
#endif
        // A program counter past the end of the code is reported as such rather than as an invalid
        // opcode.
        if (pc >= mExecCodeSize) checkCodeAddress(pc, "program counter");
        invalidOpcode(TInt8(code[pc]));

    stack_fault:
        // Reached from NEXT or JUMP_TO when the top leaves the range -1 to kStackWords - 1.
        stackFault(T);
    } catch (...) {
        // Writes back the counter and top of the failing instruction, so the state shows where the
        // error happened.
        SAVE();
        throw;
    }

#undef SAVE
#undef RESTORE
#undef PUSH
#undef OP
#undef DISPATCH
#undef NEXT
#undef NEXT_SAME
#undef JUMP_TO
#undef SAFE_POINT
#undef OPERAND
#undef ALLOCATING
#undef BINARY
#undef INTO_WORD
#undef INTO_BYTE
}

void VirtualMachine::enterFrame(TInt32 method, TInt32 returnSlot) {
    TInt32 base = returnSlot;
    if (method >= 0) {
        const MethodGCInfo& info = mMethods[method];
        // The frame starts below the parameter and result words. A return slot of 20 with 3
        // parameter words and 1 result word gives base 16.
        base = wrapSub(wrapSub(returnSlot, info.parameterWords), info.resultWords);
    } else {
        // A negative method number is recorded as -1, and the frame base is the return slot
        // itself.
        method = -1;
    }
    // Every call holds a return address on the operand stack, so deeper
    // nesting can only come from code that drops them.
    if (mMethodStack.size() >= kStackWords) ErrorHandling::throwError(ErrorHandling::Runtime, "call stack overflow");
    mMethodStack.append(method);
    mFrameStack.append(base);
}
