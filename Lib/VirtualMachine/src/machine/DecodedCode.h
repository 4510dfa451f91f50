#pragma once
// What the interpreter's decoder (VirtualMachineDecode.cpp) and its dispatch
// loop (VirtualMachineRun.cpp) share: the operand readers, the handlers beyond
// the opcodes' own and the instruction sequences that fuse into one handler.
#include <cstring>
#include <initializer_list>

#include "Instructions.h"
#include "Types.h"

namespace DecodedCode {

// ---- Operands: little-endian, unaligned.

inline TInt32 readI32(const TUint8* p) {
    TUint32 v;
    std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return TInt32(v);
}
inline TInt32 readI16(const TUint8* p) {
    return TInt16(TUint16(p[0] | (p[1] << 8)));
}
inline TInt32 readS8(const TUint8* p) {
    return TInt8(p[0]);
}

// The target of the jump at `pc`: its last byte plus the offset.
inline TInt64 jumpTarget(const TUint8* code, TInt64 pc) {
    const TUint8 op = code[pc];
    const TInt64 last = pc + instructionInfo(op).length - 1;
    if (op == TUint8(Opcode::JZ16) || op == TUint8(Opcode::JMP16)) return last + readI16(code + pc + 1);
    return last + readI32(code + pc + 1);
}

// ---- Word arithmetic that wraps around.

inline TInt32 wrapAdd(TInt32 a, TInt32 b) {
    return TInt32(TUint32(a) + TUint32(b));
}
inline TInt32 wrapSub(TInt32 a, TInt32 b) {
    return TInt32(TUint32(a) - TUint32(b));
}
inline TInt32 wrapMul(TInt32 a, TInt32 b) {
    return TInt32(TUint32(a) * TUint32(b));
}

// ---- Superinstructions: operations that fuse with the pushes of their
// operands, as X(opcode, result from a and b, F); F is handed through to X.
// clang-format off
#define MCB_FUSED_ARITHMETIC(X, F) \
    X(ADD, wrapAdd(a, b), F)       \
    X(SUB, wrapSub(a, b), F)       \
    X(MUL, wrapMul(a, b), F)       \
    X(AND, (a & b), F)             \
    X(OR, (a | b), F)              \
    X(XOR, (a ^ b), F)             \
    X(SHL, shl(a, b), F)           \
    X(SHR, shr(a, b), F)
// Operations that fail on a divisor of 0: fused only behind a check of it.
#define MCB_FUSED_DIVISIONS(X, F) \
    X(DIV, divide(a, b), F)       \
    X(REM, remainder(a, b), F)
#define MCB_FUSED_COMPARISONS(X, F) \
    X(EQ, truth(a == b), F)         \
    X(NE, truth(a != b), F)         \
    X(LT, truth(a < b), F)          \
    X(LE, truth(a <= b), F)         \
    X(GT, truth(a > b), F)          \
    X(GE, truth(a >= b), F)
// Word updates through a slot address: the slot's word a becomes the result.
#define MCB_FUSED_UPDATES(X, F)   \
    X(STORE_W, b, F)              \
    X(ADD_TO_W, wrapAdd(a, b), F) \
    X(SUB_FROM_W, wrapSub(a, b), F)

// The sequences of each family of fused operations.
#define MCB_FUSE_SLOT_IMMEDIATE(op, result, F) F(SlotImmediate_##op, PUSH_SLOT8, PUSH_I32, op)
#define MCB_FUSE_SLOT_SLOT(op, result, F) F(SlotSlot_##op, PUSH_SLOT8, PUSH_SLOT8, op)
#define MCB_FUSE_COMPARE_BRANCH(op, result, F) F(CompareBranch_##op, op, JZ16)
#define MCB_FUSE_SLOT_IMMEDIATE_BRANCH(op, result, F) F(SlotImmediateBranch_##op, PUSH_SLOT8, PUSH_I32, op, JZ16)
#define MCB_FUSE_SLOT_SLOT_BRANCH(op, result, F) F(SlotSlotBranch_##op, PUSH_SLOT8, PUSH_SLOT8, op, JZ16)
#define MCB_FUSE_UPDATE_BY_SLOT(op, result, F) F(UpdateSlotBySlot_##op, PUSH_SLOTADDR8, PUSH_SLOT8, op)
#define MCB_FUSE_UPDATE_BY_IMMEDIATE(op, result, F) F(UpdateSlotByImmediate_##op, PUSH_SLOTADDR8, PUSH_I32, op)
// An operation whose right operand is pushed just before it, whatever
// computed its left one: covers every expression whose right side is a leaf.
#define MCB_FUSE_SLOT_OPERAND(op, result, F) F(SlotOperand_##op, PUSH_SLOT8, op)
#define MCB_FUSE_IMMEDIATE_OPERAND(op, result, F) F(ImmediateOperand_##op, PUSH_I32, op)
// ... and the store of the result through the address below: x = expression op leaf.
#define MCB_FUSE_SLOT_OPERAND_STORE(op, result, F) F(SlotOperandStore_##op, PUSH_SLOT8, op, STORE_W)
#define MCB_FUSE_IMMEDIATE_OPERAND_STORE(op, result, F) F(ImmediateOperandStore_##op, PUSH_I32, op, STORE_W)
// x = y op z into a slot, with y a slot and z a slot or a constant.
#define MCB_FUSE_ASSIGN_SLOT_SLOT(op, result, F) F(AssignSlotSlot_##op, PUSH_SLOTADDR8, PUSH_SLOT8, PUSH_SLOT8, op, STORE_W)
// An operation whose result is stored straight away through the address
// below its operands.
#define MCB_FUSE_OPERATION_STORE(op, result, F) F(OperationStore_##op, op, STORE_W)
#define MCB_FUSE_ASSIGN_SLOT_IMMEDIATE(op, result, F) \
    F(AssignSlotImmediate_##op, PUSH_SLOTADDR8, PUSH_SLOT8, PUSH_I32, op, STORE_W)

// Array indexing: a base plus an index scaled by a constant (a product or a
// shift), as X(opcode, scaled index from b and the constant k, F), and with the
// load of the word there.
#define MCB_SCALINGS(X, F)    \
    X(MUL, wrapMul(b, k), F) \
    X(SHL, shl(b, k), F)
#define MCB_FUSE_SCALED_ADD(op, scaled, F) F(ScaledAdd_##op, PUSH_I32, op, ADD)
#define MCB_FUSE_SCALED_LOAD(op, scaled, F) F(ScaledLoad_##op, PUSH_I32, op, ADD, DEREF)

// Two pushes of slots, constants or slot addresses, whose consumers come later.
#define MCB_PUSH_PAIRS(F)                                  \
    F(PushSlotSlot, PUSH_SLOT8, PUSH_SLOT8)                \
    F(PushSlotImmediate, PUSH_SLOT8, PUSH_I32)             \
    F(PushSlotSlotAddress, PUSH_SLOT8, PUSH_SLOTADDR8)     \
    F(PushImmediateSlot, PUSH_I32, PUSH_SLOT8)             \
    F(PushImmediateImmediate, PUSH_I32, PUSH_I32)          \
    F(PushImmediateSlotAddress, PUSH_I32, PUSH_SLOTADDR8)  \
    F(PushSlotAddressSlot, PUSH_SLOTADDR8, PUSH_SLOT8)     \
    F(PushSlotAddressImmediate, PUSH_SLOTADDR8, PUSH_I32)  \
    F(PushSlotAddressSlotAddress, PUSH_SLOTADDR8, PUSH_SLOTADDR8)

// Every handler besides the opcodes' own, in one list: S(name) for one that
// runs a single instruction whose operands allow a quicker way, F(name,
// instructions...) for a superinstruction and the sequence it fuses. In the
// sequences JZ16 stands for both conditional jumps (whose target must lie in
// the code) and STORE_W for both word stores.
#define MCB_SPECIAL_HANDLERS(S, F)                                         \
    S(JumpForward)    /* JMP16/JMP32 to a valid later index */             \
    S(JumpBackward)   /* ... at or before the jump: a safe point */        \
    S(BranchForward)  /* JZ16/JZ32, likewise */                            \
    S(BranchBackward)                                                      \
    S(PushZero)       /* ADJUST8/ADJUST32 by 1 */                          \
    S(DropOne)        /* ... by -1 */                                      \
    S(CallKnown)      /* CALL of a known method to an index in the code */ \
    S(ReturnTop)      /* RETURN 0 n, n >= 1: the address on top, popped */ \
    S(Warm)           /* a block not compiled yet: counts its entries */   \
    S(Compiled)       /* a block with machine code: runs it */             \
    F(SlotBranch, PUSH_SLOT8, JZ16)                                        \
    F(SlotIncrement, PUSH_SLOTADDR8, INC_W)                                \
    F(SlotDecrement, PUSH_SLOTADDR8, DEC_W)                                \
    MCB_FUSED_ARITHMETIC(MCB_FUSE_SLOT_IMMEDIATE, F)                       \
    MCB_FUSED_ARITHMETIC(MCB_FUSE_SLOT_SLOT, F)                            \
    MCB_FUSED_COMPARISONS(MCB_FUSE_SLOT_IMMEDIATE, F)                      \
    MCB_FUSED_COMPARISONS(MCB_FUSE_SLOT_SLOT, F)                           \
    MCB_FUSED_COMPARISONS(MCB_FUSE_COMPARE_BRANCH, F)                      \
    MCB_FUSED_COMPARISONS(MCB_FUSE_SLOT_IMMEDIATE_BRANCH, F)               \
    MCB_FUSED_COMPARISONS(MCB_FUSE_SLOT_SLOT_BRANCH, F)                    \
    MCB_FUSED_UPDATES(MCB_FUSE_UPDATE_BY_SLOT, F)                          \
    MCB_FUSED_UPDATES(MCB_FUSE_UPDATE_BY_IMMEDIATE, F)                     \
    MCB_FUSED_ARITHMETIC(MCB_FUSE_SLOT_OPERAND, F)                         \
    MCB_FUSED_COMPARISONS(MCB_FUSE_SLOT_OPERAND, F)                        \
    MCB_FUSED_DIVISIONS(MCB_FUSE_SLOT_OPERAND, F)                          \
    MCB_FUSED_ARITHMETIC(MCB_FUSE_IMMEDIATE_OPERAND, F)                    \
    MCB_FUSED_COMPARISONS(MCB_FUSE_IMMEDIATE_OPERAND, F)                   \
    MCB_FUSED_DIVISIONS(MCB_FUSE_IMMEDIATE_OPERAND, F)                     \
    MCB_FUSED_ARITHMETIC(MCB_FUSE_SLOT_OPERAND_STORE, F)                   \
    MCB_FUSED_DIVISIONS(MCB_FUSE_SLOT_OPERAND_STORE, F)                    \
    MCB_FUSED_ARITHMETIC(MCB_FUSE_IMMEDIATE_OPERAND_STORE, F)              \
    MCB_FUSED_DIVISIONS(MCB_FUSE_IMMEDIATE_OPERAND_STORE, F)               \
    F(SlotStore, PUSH_SLOT8, STORE_W)     /* the address already pushed */ \
    F(ImmediateStore, PUSH_I32, STORE_W)                                   \
    MCB_FUSED_ARITHMETIC(MCB_FUSE_ASSIGN_SLOT_SLOT, F)                     \
    MCB_FUSED_ARITHMETIC(MCB_FUSE_ASSIGN_SLOT_IMMEDIATE, F)                \
    MCB_FUSED_DIVISIONS(MCB_FUSE_ASSIGN_SLOT_IMMEDIATE, F)                 \
    MCB_FUSED_ARITHMETIC(MCB_FUSE_OPERATION_STORE, F)                      \
    MCB_FUSED_DIVISIONS(MCB_FUSE_OPERATION_STORE, F)                       \
    MCB_PUSH_PAIRS(F)                                                      \
    F(IndexedLoad, ADD, DEREF)            /* the word at a base + offset */ \
    MCB_SCALINGS(MCB_FUSE_SCALED_ADD, F)                                   \
    MCB_SCALINGS(MCB_FUSE_SCALED_LOAD, F)                                  \
    F(FieldLoad, FIELD_ADDR8, DEREF)
// clang-format on

// The handlers: the opcodes' own have the opcode's number, these follow them.
enum Handler : TInt32 {
    kLastOpcodeHandler = 255,
#define MCB_HANDLER_ID(name, ...) k##name,
    MCB_SPECIAL_HANDLERS(MCB_HANDLER_ID, MCB_HANDLER_ID)
#undef MCB_HANDLER_ID
        kHandlerCount
};

constexpr TInt32 kMaxFusedInstructions = 5;

struct Fusion {
    TInt32 handler;
    TInt32 count;
    Opcode ops[kMaxFusedInstructions];
};

constexpr Fusion fusion(TInt32 handler, std::initializer_list<Opcode> ops) {
    Fusion f{handler, TInt32(ops.size()), {}};
    TInt32 k = 0;
    for (Opcode op : ops) f.ops[k++] = op;
    return f;
}

// The mnemonics as bare names, for the sequences of the list.
namespace Mnemonic {
#define MCB_MNEMONIC(op, name, ...) constexpr Opcode name = Opcode::name;
MCB_INSTRUCTIONS(MCB_MNEMONIC)
#undef MCB_MNEMONIC

#define MCB_NO_FUSION(name)
#define MCB_FUSION_ROW(name, ...) fusion(k##name, {__VA_ARGS__}),
inline constexpr Fusion kFusions[] = {MCB_SPECIAL_HANDLERS(MCB_NO_FUSION, MCB_FUSION_ROW)};
#undef MCB_FUSION_ROW
#undef MCB_NO_FUSION
}  // namespace Mnemonic

using Mnemonic::kFusions;

// The stand-ins of the sequences take the same room as what they stand for.
static_assert(instructionLength(Opcode::STORE_W) == instructionLength(Opcode::STORE_W2),
              "word stores differ in length");

// The offset of the `parts`-th instruction of a fused sequence from its first
// (with `parts` its count: the whole sequence's length). Not a constant where
// a conditional jump, whose length varies, would count, past the sequence's
// end, or for a handler that fuses nothing.
constexpr TInt32 partOffset(TInt32 handler, TInt32 parts) {
    for (const Fusion& f : kFusions) {
        if (f.handler != handler) continue;
        if (parts > f.count) throw "past the end of the sequence";
        TInt32 offset = 0;
        for (TInt32 k = 0; k < parts; ++k) {
            if (f.ops[k] == Opcode::JZ16) throw "a conditional jump varies in length";
            offset += instructionLength(f.ops[k]);
        }
        return offset;
    }
    throw "not a superinstruction";
}
template <TInt32 handler, TInt32 parts>
constexpr TInt32 kPartOffset = partOffset(handler, parts);

// The opcode as the sequences name it.
inline Opcode fusionClass(TUint8 op) {
    switch (Opcode(op)) {
        case Opcode::JZ32:
            return Opcode::JZ16;
        case Opcode::STORE_W2:
            return Opcode::STORE_W;
        default:
            return Opcode(op);
    }
}

}  // namespace DecodedCode
