#pragma once
// The instruction set, defined once. The interpreter's dispatch, the loader's
// relocation walk, the assembler and the disassembler all read this table.
//
// Every instruction is one opcode byte followed by its operands, little-endian
// and unaligned. An operand's kind says how wide it is and what it means, and
// so how the loader relocates it and how the tools write it.
#include <array>

#include "Types.h"

enum class OperandKind : TUint8 {
    None,
    S8,            // signed byte
    U8,            // unsigned byte (heap type of NEW and NEW_STORE)
    I32,           // 32-bit value
    Jump16,        // signed 16-bit offset from the instruction's last byte
    Jump32,        // 32-bit offset from the instruction's last byte (jumps, try handlers)
    Image8,        // image index: the loader stores the loading image's index
    String32,      // string number: relocated by the image's string base
    Class32,       // class number: relocated by the image's class base
    CatchClass32,  // class number caught by TRY; a negative one is kept as it is
    Code32,        // code address: relocated by the image's code base
    Method32,      // method number: relocated by the method base unless negative
    Export32,      // position in the image's virtual export section: becomes the export index
    NativeGroup8,  // native group of NATIVE
    ArraySize8,    // element size of NEW_ARRAY_VAR: 1, 4, 8, 12 or 16
};

constexpr TInt32 operandSize(OperandKind kind) {
    switch (kind) {
        case OperandKind::None:
            return 0;
        case OperandKind::S8:
        case OperandKind::U8:
        case OperandKind::Image8:
        case OperandKind::NativeGroup8:
        case OperandKind::ArraySize8:
            return 1;
        case OperandKind::Jump16:
            return 2;
        default:
            return 4;
    }
}

// X(opcode, MNEMONIC, length, pops, pushes, operand kinds...). Unused operand
// slots are None. `pops` and `pushes` are the instruction's stack effect when
// it completes: the slots it takes from the top of the operand stack and the
// slots it leaves there in their place (DUP takes one and leaves two). VAR
// marks a count that depends on an operand or on the code that runs (block
// copies, stack adjustments, natives, calls, returns, throws).
// Opcodes 125, 127 and 128..255 are not instructions.
#define MCB_INSTRUCTIONS(X)                            \
    X(0, NOP, 1, 0, 0, None, None, None)               \
    X(1, PUSH_SLOT8, 2, 0, 1, S8, None, None)          \
    X(2, PUSH_SLOT32, 5, 0, 1, I32, None, None)        \
    X(3, PUSH_DEREF1, 2, 0, 1, S8, None, None)         \
    X(4, PUSH_DEREF2, 2, 0, 1, S8, None, None)         \
    X(5, PUSH_DEREF3, 2, 0, 1, S8, None, None)         \
    X(6, PUSH_SLOTADDR8, 2, 0, 1, S8, None, None)      \
    X(7, PUSH_SLOTADDR32, 5, 0, 1, I32, None, None)    \
    X(8, DUP, 1, 1, 2, None, None, None)               \
    X(9, DEREF, 1, 1, 1, None, None, None)             \
    X(10, PUSH_GLOBALS, 2, 0, 1, Image8, None, None)   \
    X(11, FIELD_ADDR8, 2, 1, 1, S8, None, None)        \
    X(12, FIELD_ADDR32, 5, 1, 1, I32, None, None)      \
    X(13, BOX_CELL, 1, 1, 1, None, None, None)         \
    X(14, BOX_WORD, 1, 1, 1, None, None, None)         \
    X(15, MAKE_ARRAY8, 2, VAR, 1, S8, None, None)      \
    X(16, MAKE_ARRAY32, 5, VAR, 1, I32, None, None)    \
    X(17, ADJUST8, 2, VAR, VAR, S8, None, None)        \
    X(18, ADJUST32, 5, VAR, VAR, I32, None, None)      \
    X(19, JZ16, 3, 1, 0, Jump16, None, None)           \
    X(20, JZ32, 5, 1, 0, Jump32, None, None)           \
    X(21, JMP16, 3, 0, 0, Jump16, None, None)          \
    X(22, JMP32, 5, 0, 0, Jump32, None, None)          \
    X(23, PUSH_I32, 5, 0, 1, I32, None, None)          \
    X(24, PUSH_I64, 9, 0, 2, I32, I32, None)           \
    X(25, PUSH_STRING, 5, 0, 1, String32, None, None)  \
    X(26, STORE_W, 1, 2, 0, None, None, None)          \
    X(27, SET_CLASS, 5, 1, 0, Class32, None, None)     \
    X(28, CHECK_CAST, 5, 1, 1, Class32, None, None)    \
    X(29, INSTANCE_OF, 5, 1, 1, Class32, None, None)   \
    X(30, NATIVE, 3, VAR, VAR, NativeGroup8, S8, None) \
    X(31, EXT_NATIVE, 3, VAR, VAR, S8, S8, None)       \
    X(32, ZERO_WORDS8, 2, 1, 0, S8, None, None)        \
    X(33, ZERO_WORDS32, 5, 1, 0, I32, None, None)      \
    X(34, COPY_WORDS8, 2, 2, 1, S8, None, None)        \
    X(35, COPY_WORDS32, 5, 2, 1, I32, None, None)      \
    X(36, LOAD_WORDS8, 2, 1, VAR, S8, None, None)      \
    X(37, LOAD_WORDS32, 5, 1, VAR, I32, None, None)    \
    X(38, STORE_WORDS8, 2, VAR, 0, S8, None, None)     \
    X(39, STORE_WORDS32, 5, VAR, 0, I32, None, None)   \
    X(40, SEXT8_N, 2, VAR, VAR, S8, None, None)        \
    X(41, STORE_ZERO_W, 1, 1, 0, None, None, None)     \
    X(42, STORE_ZERO_H, 1, 1, 0, None, None, None)     \
    X(43, STORE_ZERO_B, 1, 1, 0, None, None, None)     \
    X(44, STORE_W2, 1, 2, 0, None, None, None)         \
    X(45, STORE_H, 1, 2, 0, None, None, None)          \
    X(46, STORE_B, 1, 2, 0, None, None, None)          \
    X(47, ADD, 1, 2, 1, None, None, None)              \
    X(48, SUB, 1, 2, 1, None, None, None)              \
    X(49, MUL, 1, 2, 1, None, None, None)              \
    X(50, DIV, 1, 2, 1, None, None, None)              \
    X(51, REM, 1, 2, 1, None, None, None)              \
    X(52, DIV_B, 1, 2, 1, None, None, None)            \
    X(53, REM_B, 1, 2, 1, None, None, None)            \
    X(54, NEG, 1, 1, 1, None, None, None)              \
    X(55, INC_W, 1, 1, 0, None, None, None)            \
    X(56, DEC_W, 1, 1, 0, None, None, None)            \
    X(57, INC_B, 1, 1, 0, None, None, None)            \
    X(58, DEC_B, 1, 1, 0, None, None, None)            \
    X(59, ADD_TO_W, 1, 2, 0, None, None, None)         \
    X(60, SUB_FROM_W, 1, 2, 0, None, None, None)       \
    X(61, MUL_INTO_W, 1, 2, 0, None, None, None)       \
    X(62, ADD_TO_B, 1, 2, 0, None, None, None)         \
    X(63, SUB_FROM_B, 1, 2, 0, None, None, None)       \
    X(64, MUL_INTO_B, 1, 2, 0, None, None, None)       \
    X(65, DIV_INTO_W, 1, 2, 0, None, None, None)       \
    X(66, REM_INTO_W, 1, 2, 0, None, None, None)       \
    X(67, DIV_INTO_B, 1, 2, 0, None, None, None)       \
    X(68, REM_INTO_B, 1, 2, 0, None, None, None)       \
    X(69, EQ, 1, 2, 1, None, None, None)               \
    X(70, LT, 1, 2, 1, None, None, None)               \
    X(71, LE, 1, 2, 1, None, None, None)               \
    X(72, NE, 1, 2, 1, None, None, None)               \
    X(73, GT, 1, 2, 1, None, None, None)               \
    X(74, GE, 1, 2, 1, None, None, None)               \
    X(75, EQ_H, 1, 2, 1, None, None, None)             \
    X(76, LT_H, 1, 2, 1, None, None, None)             \
    X(77, LE_H, 1, 2, 1, None, None, None)             \
    X(78, NE_H, 1, 2, 1, None, None, None)             \
    X(79, GT_H, 1, 2, 1, None, None, None)             \
    X(80, GE_H, 1, 2, 1, None, None, None)             \
    X(81, EQ_B, 1, 2, 1, None, None, None)             \
    X(82, LT_B, 1, 2, 1, None, None, None)             \
    X(83, LE_B, 1, 2, 1, None, None, None)             \
    X(84, NE_B, 1, 2, 1, None, None, None)             \
    X(85, GT_B, 1, 2, 1, None, None, None)             \
    X(86, GE_B, 1, 2, 1, None, None, None)             \
    X(87, AND, 1, 2, 1, None, None, None)              \
    X(88, OR, 1, 2, 1, None, None, None)               \
    X(89, XOR, 1, 2, 1, None, None, None)              \
    X(90, SHL, 1, 2, 1, None, None, None)              \
    X(91, SHR, 1, 2, 1, None, None, None)              \
    X(92, SHL_B, 1, 2, 1, None, None, None)            \
    X(93, SHR_B, 1, 2, 1, None, None, None)            \
    X(94, AND_TO_W, 1, 2, 0, None, None, None)         \
    X(95, OR_TO_W, 1, 2, 0, None, None, None)          \
    X(96, XOR_TO_W, 1, 2, 0, None, None, None)         \
    X(97, AND_TO_B, 1, 2, 0, None, None, None)         \
    X(98, OR_TO_B, 1, 2, 0, None, None, None)          \
    X(99, XOR_TO_B, 1, 2, 0, None, None, None)         \
    X(100, SHL_TO_W, 1, 2, 0, None, None, None)        \
    X(101, SHR_TO_W, 1, 2, 0, None, None, None)        \
    X(102, SHL_TO_B, 1, 2, 0, None, None, None)        \
    X(103, SHR_TO_B, 1, 2, 0, None, None, None)        \
    X(104, INT_TO_STRING, 1, 1, 1, None, None, None)   \
    X(105, ZEXT_B, 1, 1, 1, None, None, None)          \
    X(106, PUSH_TRUE, 1, 0, 1, None, None, None)       \
    X(107, PUSH_FALSE, 1, 0, 1, None, None, None)      \
    X(108, NOT, 1, 1, 1, None, None, None)             \
    X(109, LAND, 1, 2, 1, None, None, None)            \
    X(110, LOR, 1, 2, 1, None, None, None)             \
    X(111, LXOR, 1, 2, 1, None, None, None)            \
    X(112, BOOL_EQ, 1, 2, 1, None, None, None)         \
    X(113, BOOL_NE, 1, 2, 1, None, None, None)         \
    X(114, FREE, 1, 1, 0, None, None, None)            \
    X(115, FREE_CELL, 1, 1, 0, None, None, None)       \
    X(116, NEW, 6, 0, 1, U8, I32, None)                \
    X(117, NEW_STORE, 7, 1, 1, U8, I32, S8)            \
    X(118, NEW_STORE_POP, 7, 1, 0, U8, I32, S8)        \
    X(119, CALL, 9, VAR, VAR, Code32, Method32, None)  \
    X(120, VCALL, 5, VAR, VAR, Export32, None, None)   \
    X(121, RETURN, 9, VAR, VAR, I32, I32, None)        \
    X(122, TRY, 9, 0, 0, CatchClass32, Jump32, None)   \
    X(123, END_TRY, 2, 0, 0, S8, None, None)           \
    X(124, THROW, 1, VAR, VAR, None, None, None)       \
    X(126, NEW_ARRAY_VAR, 2, 1, 0, ArraySize8, None, None)

enum class Opcode : TUint8 {
#define MCB_OPCODE_ENUM(op, name, length, pops, pushes, a, b, c) name = op,
    MCB_INSTRUCTIONS(MCB_OPCODE_ENUM)
#undef MCB_OPCODE_ENUM
};

constexpr TInt32 kMaxOperands = 3;

// A stack effect column that the table marks VAR.
constexpr TInt8 kVariableEffect = -1;

struct InstructionInfo {
    const char* mnemonic;  // nullptr for a byte that is not an opcode
    TUint8 length;         // opcode byte included
    TUint8 operandCount;
    OperandKind operands[kMaxOperands];
    TInt8 pops;    // kVariableEffect when it varies
    TInt8 pushes;  // likewise

    constexpr bool isDefined() const { return mnemonic != nullptr; }
    constexpr bool hasFixedEffect() const { return pops != kVariableEffect && pushes != kVariableEffect; }
};

namespace InstructionTableDetail {

constexpr TInt8 VAR = kVariableEffect;

constexpr TUint8 countOperands(OperandKind a, OperandKind b, OperandKind c) {
    return TUint8((a != OperandKind::None) + (b != OperandKind::None) + (c != OperandKind::None));
}

constexpr std::array<InstructionInfo, 256> build() {
    std::array<InstructionInfo, 256> table{};
#define MCB_OPCODE_ROW(op, name, length, pops, pushes, a, b, c)                                \
    table[op] = InstructionInfo{#name,                                                         \
                                length,                                                        \
                                countOperands(OperandKind::a, OperandKind::b, OperandKind::c), \
                                {OperandKind::a, OperandKind::b, OperandKind::c},              \
                                pops,                                                          \
                                pushes};
    MCB_INSTRUCTIONS(MCB_OPCODE_ROW)
#undef MCB_OPCODE_ROW
    return table;
}

// Every listed length must be the opcode byte plus its operands.
#define MCB_OPCODE_LENGTH_CHECK(op, name, length, pops, pushes, a, b, c)                                       \
    static_assert(                                                                                             \
        length == 1 + operandSize(OperandKind::a) + operandSize(OperandKind::b) + operandSize(OperandKind::c), \
        "length of " #name " does not match its operands");
MCB_INSTRUCTIONS(MCB_OPCODE_LENGTH_CHECK)
#undef MCB_OPCODE_LENGTH_CHECK

}  // namespace InstructionTableDetail

// Indexed by the opcode byte.
inline constexpr std::array<InstructionInfo, 256> kInstructionTable = InstructionTableDetail::build();

inline constexpr const InstructionInfo& instructionInfo(TUint8 opcode) {
    return kInstructionTable[opcode];
}

constexpr TInt32 instructionLength(Opcode op) {
    return kInstructionTable[TUint8(op)].length;
}

// Byte offset of operand i within its instruction (the opcode is at 0).
constexpr TInt32 operandOffset(const InstructionInfo& info, TInt32 i) {
    TInt32 offset = 1;
    for (TInt32 k = 0; k < i; ++k) offset += operandSize(info.operands[k]);
    return offset;
}

// Element sizes that NEW_ARRAY_VAR accepts.
constexpr bool isArrayElementSize(TInt32 size) {
    return size == 1 || size == 4 || size == 8 || size == 12 || size == 16;
}
