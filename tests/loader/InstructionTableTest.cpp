// The instruction table that the loader, the interpreter and the tools share.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Instructions.h"
#include "NativeGroups.h"

namespace {

// Every one of the 256 byte values is checked, so the test fails if the table adds a definition at
// 125 or at 127 and above, or drops any other code.
TEST(InstructionTable, DefinesOpcodes0To124And126WithUniqueMnemonics) {
    std::set<std::string> mnemonics;
    for (int op = 0; op < 256; ++op) {
        const InstructionInfo& info = instructionInfo(TUint8(op));
        bool expected = op <= 124 || op == 126;
        EXPECT_EQ(info.isDefined(), expected) << op;
        if (!info.isDefined()) continue;
        EXPECT_TRUE(mnemonics.insert(info.mnemonic).second) << info.mnemonic;
        EXPECT_GE(info.length, 1);
        EXPECT_LE(info.length, 9);
    }
    // Opcodes 0 to 124 make 125 values, and 126 adds one more, so the count of distinct mnemonics
    // must be 126.
    EXPECT_EQ(mnemonics.size(), 126u);
    EXPECT_EQ(static_cast<int>(Opcode::NEW_ARRAY_VAR), 126);
    EXPECT_EQ(instructionInfo(static_cast<TUint8>(Opcode::CALL)).length, 9);
    // operandOffset counts from the instruction's first byte, as decode in the tables test adds it
    // to pc. Operand 2 of NEW_STORE therefore starts 6 bytes in.
    EXPECT_EQ(operandOffset(instructionInfo(static_cast<TUint8>(Opcode::NEW_STORE)), 2), 6);
}

TEST(NativeGroups, NamesAndNumbersMatchBothWays) {
    int named = 0;
    // The scan starts at -1 so that a name for group -1 is also checked. Each name must map back
    // to its own number.
    for (int group = -1; group < 64; ++group) {
        const char* name = nativeGroupName(group);
        if (!name) continue;
        ++named;
        EXPECT_EQ(nativeGroupNumber(name), group) << name;
    }
    EXPECT_EQ(named, 36);
    for (int unused : {0, 2, 9, 37, 40}) EXPECT_EQ(nativeGroupName(unused), nullptr) << unused;
    EXPECT_EQ(nativeGroupNumber("String"), 8);
    // Lookup by name is case-sensitive, and an unknown name gives -1.
    EXPECT_EQ(nativeGroupNumber("string"), -1);
}

}  // namespace
