// The arithmetic, comparison, logical and shift instructions, as tables of
// small programs: two operands pushed, one instruction, the result reported.
#include <climits>

#include "InterpreterTestSupport.h"

namespace {

// `a` is pushed first and `b` second. `expected` is the one value that NATIVE Debug 1 reports
// after the instruction.
struct BinaryCase {
    const char* instruction;
    TInt32 a;
    TInt32 b;
    TInt32 expected;
};

// For {"SUB", 10, 3, 7} this gives "  PUSH_I32 10\n  PUSH_I32 3\n  SUB\n  NATIVE Debug 1". The
// same text also names the failing case in the trace.
std::string binaryBody(const BinaryCase& c) {
    return "  PUSH_I32 " + std::to_string(c.a) + "\n  PUSH_I32 " + std::to_string(c.b) + "\n  " + c.instruction +
           "\n  NATIVE Debug 1";
}

void expectBinary(const std::vector<BinaryCase>& cases) {
    for (const BinaryCase& c : cases) {
        SCOPED_TRACE(binaryBody(c));
        // Exactly one reported value is expected, so an instruction that left extra values
        // reported, or reported none, fails too.
        EXPECT_EQ(runMain(binaryBody(c)), std::vector<TInt32>{c.expected});
    }
}

// 65536 * 65536 is 2^32, which wraps to 0, and INT_MIN / -1 wraps back to INT_MIN. The remainder
// takes the dividend's sign: -7 REM 2 is -1 and 7 REM -2 is 1. DIV_B 0x180 by -1 reads the low
// byte 0x80 as -128 and stores 128 untruncated, while 0x7F by 0x102 divides by the low byte 2,
// giving 63.
TEST(Arithmetic, WordArithmeticWrapsAndDividesTowardZero) {
    expectBinary({
        {"ADD", INT_MAX, 1, INT_MIN},
        {"SUB", INT_MIN, 1, INT_MAX},
        {"MUL", 65536, 65536, 0},
        {"MUL", -7, 6, -42},
        {"DIV", INT_MIN, -1, INT_MIN},
        {"DIV", -7, 2, -3},
        {"REM", -7, 2, -1},
        {"REM", 7, -2, 1},
        {"REM", INT_MIN, -1, 0},
        // The byte forms take the low bytes as signed and store a full word.
        {"DIV_B", 0x180, -1, 128},
        {"DIV_B", 0x7F, 0x102, 63},
        {"REM_B", -7, 0x302, -1},
    });
}

// Only the operand width's low bits count: EQ_H 0x10001 and 1 share the halfword 1, LT_H reads
// 0x8000 as -32768, and GT_B compares the low byte 0 of 0x100 with 0xFF, which is -1.
TEST(Arithmetic, ComparisonsGiveMinusOneOrZeroOnTheirWidth) {
    expectBinary({
        {"EQ", 5, 5, -1},
        {"NE", 5, 5, 0},
        {"LT", -1, 0, -1},
        {"LE", 0, 0, -1},
        {"GT", INT_MIN, 0, 0},
        {"GE", 3, 4, 0},
        {"EQ_H", 0x10001, 1, -1},
        {"LT_H", 0x8000, 0, -1},
        {"GE_H", 0x7FFF, 0, -1},
        {"NE_H", 0x20000, 0, 0},
        {"EQ_B", 0x1FF, -1, -1},
        {"LT_B", 0x80, 0x7F, -1},
        {"GT_B", 0x100, -1, -1},
        {"LE_B", 0x101, 1, -1},
    });
}

// The logical forms treat any nonzero word as true: LXOR 3, 0 is true and LXOR 3, 5 is false.
TEST(Arithmetic, BitwiseAndLogicalOperations) {
    expectBinary({
        {"AND", 0xF0F0, 0xFF00, 0xF000},
        {"OR", 0xF0, 0x0F, 0xFF},
        {"XOR", -1, 0xFF, ~0xFF},
        {"LAND", 2, 4, -1},
        {"LAND", 2, 0, 0},
        {"LOR", 0, 7, -1},
        {"LXOR", 3, 5, 0},
        {"LXOR", 3, 0, -1},
        // The two boolean comparisons alone give 1 for true.
        {"BOOL_EQ", 3, 5, 1},
        {"BOOL_EQ", 3, 0, 0},
        {"BOOL_NE", 0, 9, 1},
    });
}

// A negative count shifts the other way: SHR 3 by -2 is 3 << 2 = 12, and SHL -8 by -2 is -8 >> 2 =
// -2, keeping the sign. A count of 32 clears the word, while SHR -8 by 31 leaves only the sign,
// -1. In the byte forms SHL_B 0x81 is -127 << 1 = -254, and a count of 0x120 uses its low byte 32.
TEST(Arithmetic, ShiftsFollowTheCountRules) {
    expectBinary({
        {"SHL", 1, 31, INT_MIN},
        {"SHL", 1, 32, 0},
        {"SHL", -8, -31, -1},
        {"SHL", 8, -31, 0},
        {"SHL", -8, -2, -2},
        {"SHL", 5, -32, 0},
        {"SHR", -8, 2, -2},
        {"SHR", -8, 31, -1},
        {"SHR", 3, -2, 12},
        {"SHR", 3, 32, 0},
        // The byte forms shift the sign-extended low byte by the count's low byte.
        {"SHL_B", 0x81, 1, -254},
        {"SHL_B", 1, 0x120, 0},
        {"SHR_B", 0x80, 3, -16},
        {"SHR_B", 0x80, 40, -1},
        {"SHR_B", 0x70, 40, 0},
    });
}

// NEG of INT_MIN wraps to itself. NOT is logical: 0 becomes -1 and 9 becomes 0. SEXT8_N on 0x17F
// keeps only the low byte 0x7F, giving 127.
TEST(Arithmetic, UnaryOperations) {
    struct Case {
        const char* instruction;
        TInt32 a;
        TInt32 expected;
    };
    const Case cases[] = {
        {"NEG", INT_MIN, INT_MIN},
        {"NEG", 5, -5},
        {"NOT", 0, -1},
        {"NOT", 9, 0},
        {"ZEXT_B", -1, 255},
        {"SEXT8_N 1", 0x80, -128},
        {"SEXT8_N 1", 0x17F, 127},
    };
    for (const Case& c : cases) {
        const std::string body = "  PUSH_I32 " + std::to_string(c.a) + "\n  " + c.instruction + "\n  NATIVE Debug 1";
        SCOPED_TRACE(body);
        EXPECT_EQ(runMain(body), std::vector<TInt32>{c.expected});
    }
    // SEXT8_N reaches the top n slots only.
    EXPECT_EQ(runMain("  PUSH_I32 255\n  PUSH_I32 254\n  PUSH_I32 253\n  SEXT8_N 2\n"
                      "  NATIVE Debug 1\n  NATIVE Debug 1\n  NATIVE Debug 1"),
              (std::vector<TInt32>{-3, -2, 255}));
    // NATIVE Debug reports from the top of the stack, so the two words of PUSH_I64 7, 8 come out
    // as 8, then 7. PUSH_TRUE reports -1.
    EXPECT_EQ(runMain("  PUSH_TRUE\n  NATIVE Debug 1\n  PUSH_FALSE\n  NATIVE Debug 1\n  PUSH_I64 7, 8\n"
                      "  NATIVE Debug 1\n  NATIVE Debug 1"),
              (std::vector<TInt32>{-1, 0, 8, 7}));
}

// An operation on a word in memory (a local slot): the slot holds `initial`,
// the instruction gets its address and `b`, and the slot is reported.
struct MemoryCase {
    const char* instruction;
    TInt32 initial;
    TInt32 b;
    TInt32 expected;
};

// Each program pushes `initial`, then the address from PUSH_SLOTADDR8 -1, then `b`. In ADD_TO_B,
// 0xF0 + 0x20 is 0x110, and only its low byte 0x10 is written. DIV_INTO_B reads 0xF6 as -10, and
// -10 / 3 = -3 stores 0xFD. REM_INTO_B with 0x103 uses the divisor 3 and stores -1 as 0xFF.
TEST(Arithmetic, OperationsIntoMemoryChangeTheWordOrItsLowByte) {
    const MemoryCase cases[] = {
        {"ADD_TO_W", INT_MAX, 1, INT_MIN},
        {"SUB_FROM_W", 10, 3, 7},
        {"MUL_INTO_W", -3, 5, -15},
        {"DIV_INTO_W", INT_MIN, -1, INT_MIN},
        {"REM_INTO_W", -9, 4, -1},
        {"AND_TO_W", 0xFF, 0x0F, 0x0F},
        {"OR_TO_W", 0xF0, 0x0F, 0xFF},
        {"XOR_TO_W", 0xFF, 0x0F, 0xF0},
        {"SHL_TO_W", 1, 32, 0},
        {"SHR_TO_W", -64, 3, -8},
        // The byte forms leave the upper three bytes as they are.
        {"ADD_TO_B", 0x123456F0, 0x20, 0x12345610},
        {"SUB_FROM_B", 0x12345600, 1, 0x123456FF},
        {"MUL_INTO_B", 0x11111103, 0x55, 0x111111FF},
        {"DIV_INTO_B", 0x11111180, -1, 0x11111180},
        {"DIV_INTO_B", 0x111111F6, 3, 0x111111FD},
        {"REM_INTO_B", 0x111111F6, 0x103, 0x111111FF},
        {"AND_TO_B", 0x7777, 0xF0F0, 0x7770},
        {"OR_TO_B", 0x7700, 0xFF0F, 0x770F},
        {"XOR_TO_B", 0x77FF, 0x0F, 0x77F0},
        {"SHL_TO_B", 0x1101, 7, 0x1180},
        {"SHL_TO_B", 0x1180, -1, 0x11FF},  // count byte 255: the sign
        {"SHL_TO_B", 0x1140, 0, 0x1140},
        {"SHR_TO_B", 0x1180, 2, 0x11E0},
        {"SHR_TO_B", 0x1101, -1, 0x1100},  // count byte 255: 0
        {"SHR_TO_B", 0x1103, 0x100, 0x1103},
    };
    for (const MemoryCase& c : cases) {
        const std::string body = "  PUSH_I32 " + std::to_string(c.initial) + "\n  PUSH_SLOTADDR8 -1\n  PUSH_I32 " +
                                 std::to_string(c.b) + "\n  " + c.instruction + "\n  NATIVE Debug 1";
        SCOPED_TRACE(body);
        EXPECT_EQ(runMain(body), std::vector<TInt32>{c.expected});
    }
    // These take no second operand, so `b` is unused. INC_B wraps 0xFF to 0x00 without carrying
    // into 0x12.
    const MemoryCase steps[] = {
        {"INC_W", INT_MAX, 0, INT_MIN},
        {"DEC_W", 0, 0, -1},
        {"INC_B", 0x12FF, 0, 0x1200},
        {"DEC_B", 0x1200, 0, 0x12FF},
        {"STORE_ZERO_W", 77, 0, 0},
        {"STORE_ZERO_H", 0x12345678, 0, 0x12340000},
        {"STORE_ZERO_B", 0x12345678, 0, 0x12345600},
    };
    for (const MemoryCase& c : steps) {
        const std::string body = "  PUSH_I32 " + std::to_string(c.initial) + "\n  PUSH_SLOTADDR8 -1\n  " +
                                 c.instruction + "\n  NATIVE Debug 1";
        SCOPED_TRACE(body);
        EXPECT_EQ(runMain(body), std::vector<TInt32>{c.expected});
    }
}

// The byte forms test only the divisor's low byte, so 256, 512 and 0x100 all divide by zero here.
TEST(Arithmetic, DivisionByZeroIsCode3ForEveryDivisionIncludingALowByteOfZero) {
    const char* bodies[] = {
        "  PUSH_I32 1\n  PUSH_I32 0\n  DIV",
        "  PUSH_I32 1\n  PUSH_I32 0\n  REM",
        "  PUSH_I32 1\n  PUSH_I32 256\n  DIV_B",
        "  PUSH_I32 1\n  PUSH_I32 512\n  REM_B",
        "  PUSH_I32 5\n  PUSH_SLOTADDR8 -1\n  PUSH_I32 0\n  DIV_INTO_W",
        "  PUSH_I32 5\n  PUSH_SLOTADDR8 -1\n  PUSH_I32 0\n  REM_INTO_W",
        "  PUSH_I32 5\n  PUSH_SLOTADDR8 -1\n  PUSH_I32 0x100\n  DIV_INTO_B",
        "  PUSH_I32 5\n  PUSH_SLOTADDR8 -1\n  PUSH_I32 0x100\n  REM_INTO_B",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        // A fresh machine per body keeps `reported` and `strings` to this one run's error report.
        TestMachine vm;
        vm.loadImage(mainImage(body, kReportingErrorMethod));
        EXPECT_RUNTIME_ERROR(vm.invoke("main"), ErrorHandling::Runtime);
        EXPECT_EQ(vm.reported, std::vector<TInt32>{ErrorHandling::DivisionByZero});
        EXPECT_EQ(vm.strings, std::vector<std::string>{"DivisionByZeroException: Division by zero."});
    }
}

}  // namespace
