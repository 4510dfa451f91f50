// The stack effects in the instruction table against what the interpreter
// does: every instruction runs once between two reports of the stack top, and
// the difference must be what the table says it pushes less what it pops.

#include "Instructions.h"
#include "InterpreterTestSupport.h"

namespace {

constexpr TInt32 kReportTop = 8;  // a Debug native of these tests: records the stack top
constexpr TInt32 kStartTop = 40;

class EffectMachine : public TestMachine {
public:
    std::vector<TInt32> tops;

    void nativeCall(TInt32 group, TInt32 index) override {
        if (group == TInt32(NativeGroup::Debug) && index == kReportTop) {
            tops.push_back(state().stackTop);
            return;
        }
        TestMachine::nativeCall(group, index);
    }

    // Runs "main" from an operand stack whose top holds the return address
    // -1, as a call from outside would leave it.
    void runMain() {
        state().stack[kStartTop] = -1;
        state().stackTop = kStartTop;
        state().programCounter = exports()[0].entries[0].codeAddress;
        enterFrame(-1, kStartTop);
        run();
    }
};

// Operands in the data region: a slot that holds its own address, then a
// copy of that address on top.
const char* const kAddress = "PUSH_SLOTADDR8 0\nPUSH_SLOT8 -1";
// The same with the value 7 on top.
const char* const kAddressValue = "PUSH_SLOTADDR8 0\nPUSH_SLOT8 -1\nPUSH_I32 7";
// The address of a word that holds 0 (class number 0 for casts).
const char* const kZeroWord = "PUSH_I32 0\nPUSH_SLOTADDR8 -1";

struct EffectCase {
    const char* instruction;  // with its operands
    const char* setup;        // what puts its operands on the stack
    TInt32 variable = -1;     // the count that the operands give a VAR column
};

// One case for every instruction with at least one fixed column; an
// instruction without operands and not listed runs after kAddressValue.
const EffectCase kCases[] = {
    {"NOP", ""},
    {"PUSH_SLOT8 -1", kAddress},
    {"PUSH_SLOT32 -1", kAddress},
    {"PUSH_DEREF1 -1", kAddress},
    {"PUSH_DEREF2 -1", kAddress},
    {"PUSH_DEREF3 -1", kAddress},
    {"PUSH_SLOTADDR8 0", ""},
    {"PUSH_SLOTADDR32 0", ""},
    {"DEREF", kAddress},
    {"PUSH_GLOBALS 0", ""},
    {"FIELD_ADDR8 4", kAddress},
    {"FIELD_ADDR32 4", kAddress},
    {"MAKE_ARRAY8 2", kAddress, 2},
    {"MAKE_ARRAY32 2", kAddress, 2},
    {"JZ16 1", kAddressValue},
    {"JZ32 1", "PUSH_I32 0"},
    {"JMP16 1", ""},
    {"JMP32 1", ""},
    {"PUSH_I32 5", ""},
    {"PUSH_I64 1 2", ""},
    {"PUSH_STRING 0", ""},
    {"SET_CLASS 0", kAddress},
    {"CHECK_CAST 0", kZeroWord},
    {"INSTANCE_OF 0", kZeroWord},
    {"ZERO_WORDS8 1", kAddress},
    {"ZERO_WORDS32 1", kAddress},
    {"COPY_WORDS8 1", kAddress},
    {"COPY_WORDS32 1", kAddress},
    {"LOAD_WORDS8 2", kAddress, 2},
    {"LOAD_WORDS32 2", kAddress, 2},
    {"STORE_WORDS8 1", kAddressValue, 2},
    {"STORE_WORDS32 1", kAddressValue, 2},
    {"STORE_ZERO_W", kAddress},
    {"STORE_ZERO_H", kAddress},
    {"STORE_ZERO_B", kAddress},
    {"INC_W", kAddress},
    {"DEC_W", kAddress},
    {"INC_B", kAddress},
    {"DEC_B", kAddress},
    {"FREE", "PUSH_I32 0\nBOX_WORD"},
    {"FREE_CELL", "PUSH_I32 0\nBOX_WORD\nBOX_CELL"},
    {"NEW 2 1", ""},
    {"NEW_STORE 2 1 0", kAddress},
    {"NEW_STORE_POP 2 1 1", kAddress},
    {"TRY -1 1", ""},
    {"END_TRY -1", "TRY -1 1"},
    {"NEW_ARRAY_VAR 4", "ADJUST8 2\nPUSH_SLOTADDR8 -2"},
};

const EffectCase* caseFor(const std::string& mnemonic) {
    for (const EffectCase& c : kCases) {
        const std::string instruction = c.instruction;
        if (instruction.substr(0, instruction.find(' ')) == mnemonic) return &c;
    }
    return nullptr;
}

TEST(StackEffects, TableMatchesWhatTheInterpreterDoes) {
    for (TInt32 op = 0; op < 256; ++op) {
        const InstructionInfo& info = instructionInfo(TUint8(op));
        if (!info.isDefined() || (info.pops == kVariableEffect && info.pushes == kVariableEffect)) continue;
        const std::string mnemonic = info.mnemonic;
        const EffectCase* listed = caseFor(mnemonic);
        const EffectCase c = listed ? *listed : EffectCase{info.mnemonic, kAddressValue};
        const bool oneVariable = !info.hasFixedEffect();
        ASSERT_EQ(oneVariable, c.variable >= 0) << mnemonic << ": a VAR column needs the count of the case";
        const TInt32 pops = info.pops == kVariableEffect ? c.variable : info.pops;
        const TInt32 pushes = info.pushes == kVariableEffect ? c.variable : info.pushes;

        EffectMachine vm;
        vm.loadImage(assembleText(std::string("export \"main\" main main\nclass C\nmethod main\nstring s \"x\"\n"
                                              "main:\n") +
                                  c.setup + "\nNATIVE Debug 8\n" + c.instruction +
                                  "\nNATIVE Debug 8\nPUSH_I32 -1\nRETURN 0 0\n"));
        try {
            vm.runMain();
        } catch (const ErrorHandlingException&) {
            ADD_FAILURE() << mnemonic << " failed with code " << ErrorHandling::errorCode();
            ErrorHandling::clear();
            continue;
        }
        ASSERT_EQ(vm.tops.size(), 2u) << mnemonic;
        EXPECT_EQ(vm.tops[1] - vm.tops[0], pushes - pops) << mnemonic;
    }
}

}  // namespace
