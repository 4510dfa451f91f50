// Superinstructions, compiled code and the decoded code: a fused sequence
// and compiled code must do exactly what the instructions do one by one, down
// to the slots left above the stack top, the instruction that raises an error
// and the safe points counted. Random programs built from the fusable idioms
// and the compiled instructions run plain, fused and compiled and must end the
// same way.
#include <random>
#include <sstream>

#include "InterpreterTestSupport.h"

class InterpreterFusionSwitch {
public:
    static void set(VirtualMachine& vm, bool fused, bool compiled) {
        vm.mFusion = fused;
        // Compiled at the first entry, in chunks of 64 bytes and however short
        // the blocks, so that short programs run compiled code and cross
        // from chunk to chunk.
        vm.setCompilation(compiled, CompiledCode::Tuning{1, 64, 1});  // decoded again by the next run
    }
};

namespace {

struct Outcome {
    std::string error;  // code and message; empty when the run ended normally
    TInt32 programCounter = 0;
    TInt32 stackTop = 0;
    std::vector<TInt32> reported;
    std::vector<TInt32> stack;  // every slot an instruction can reach
    bool compiled = false;      // whether any code was compiled
};

// How the code runs: one instruction per handler, fused handlers, and fused
// handlers with machine code where the host can compile.
enum class Mode { Plain, Fused, Compiled };
const Mode kModes[] = {Mode::Plain, Mode::Fused, Mode::Compiled};
const char* const kModeNames[] = {"plain", "fused", "compiled"};

Outcome runOnce(TestMachine& vm, Mode mode, TInt64 steps) {
    InterpreterFusionSwitch::set(vm, mode != Mode::Plain, mode == Mode::Compiled);
    vm.reported.clear();
    vm.setStepBudget(steps);
    Outcome outcome;
    try {
        vm.invoke("main");
    } catch (const ErrorHandlingException&) {
        OString message;
        ErrorHandling::errorMessage(message);
        outcome.error = std::to_string(ErrorHandling::errorCode()) + " " + message.toUtf8String();
        ErrorHandling::clear();
    }
    outcome.compiled = vm.hasCompiledCode();
    if (mode != Mode::Compiled) {
        EXPECT_FALSE(outcome.compiled);
    }
    outcome.programCounter = vm.state().programCounter;
    outcome.stackTop = vm.state().stackTop;
    outcome.reported = vm.reported;
    // Slot offsets are signed bytes from a stack top inside the stack.
    const TInt32* slots = vm.state().stack;
    outcome.stack.assign(slots - 130, slots + VirtualMachine::kStackWords + 130);
    return outcome;
}

// Runs `body` plain, fused and compiled, each time in a fresh machine, and
// expects the same end. Each machine takes the memory the one before gave
// back, so the addresses that the programs compute are the same. Returns the
// compiled run's outcome.
Outcome expectSameWithAndWithoutFusion(const std::string& body, TInt64 steps = 200,
                                       const std::string& declarations = "") {
    Outcome outcomes[3];
    VmWord stacks[3];
    for (int m = 0; m < 3; ++m) {
        TestMachine vm;
        vm.loadImage(mainImage(body, declarations));
        stacks[m] = vm.slotAddress(0);
        outcomes[m] = runOnce(vm, kModes[m], steps);
    }
    const Outcome& plain = outcomes[0];
    for (int m = 1; m < 3; ++m) {
        const Outcome& other = outcomes[m];
        const char* name = kModeNames[m];
        EXPECT_EQ(stacks[m], stacks[0]) << "the machines' stacks differ: the comparison is void";
        EXPECT_EQ(other.error, plain.error) << name << "\n" << body;
        EXPECT_EQ(other.programCounter, plain.programCounter) << name << "\n" << body;
        EXPECT_EQ(other.stackTop, plain.stackTop) << name << "\n" << body;
        EXPECT_EQ(other.reported, plain.reported) << name << "\n" << body;
        EXPECT_TRUE(other.stack == plain.stack) << name << ": stack slots differ after\n" << body;
    }
    return outcomes[2];
}

// A random program of fusable idioms, the single instructions they consist
// of, jumps by small offsets (into the middle of instructions too), and stack
// moves that bring the stack top near either end of the stack.
class ProgramGenerator {
public:
    explicit ProgramGenerator(unsigned seed) : mRandom(seed) {}

    std::string next() {
        std::ostringstream out;
        const int count = pick(3, 20);
        for (int i = 0; i < count; ++i) {
            switch (pick(0, 19)) {
                case 0:
                    out << "PUSH_SLOT8 " << slot() << "\nPUSH_I32 " << immediate() << "\n" << operation() << "\n";
                    if (pick(0, 1)) out << branch();
                    break;
                case 1:
                    out << "PUSH_SLOT8 " << slot() << "\nPUSH_SLOT8 " << slot() << "\n" << operation() << "\n";
                    if (pick(0, 1)) out << branch();
                    break;
                case 2:
                    out << comparison() << "\n" << branch();
                    break;
                case 3:
                    out << "PUSH_SLOT8 " << slot() << "\n" << branch();
                    break;
                case 4:
                    out << "PUSH_SLOTADDR8 " << slot() << "\n" << (pick(0, 1) ? "INC_W" : "DEC_W") << "\n";
                    break;
                case 5: {
                    static const char* const updates[] = {"STORE_W", "STORE_W2", "ADD_TO_W", "SUB_FROM_W"};
                    out << "PUSH_SLOTADDR8 " << slot() << "\n";
                    if (pick(0, 1))
                        out << "PUSH_SLOT8 " << slot() << "\n";
                    else
                        out << "PUSH_I32 " << immediate() << "\n";
                    out << updates[pick(0, 3)] << "\n";
                    break;
                }
                case 6:
                    out << (pick(0, 1) ? "JMP16 " : "JZ16 ") << pick(-24, 24) << "\n";
                    break;
                case 7:
                    out << "JZ32 " << pick(-24, 24) << "\n";
                    break;
                case 8:
                    out << "ADJUST8 " << pick(-3, 3) << "\n";
                    break;
                case 9:
                    // Near the top of the stack, or past it.
                    out << (pick(0, 3) ? "ADJUST32 " : "ADJUST32 -") << pick(15235, 15256) << "\n";
                    break;
                case 10:
                    out << "NATIVE Debug 1\n";
                    break;
                case 11:
                    // A right operand pushed onto whatever is on top (at times a
                    // slot's address and a value, kept apart by the NOP from
                    // what follows); divisors of 0 among them.
                    if (pick(0, 1)) out << "PUSH_SLOTADDR8 " << slot() << "\nPUSH_SLOT8 " << slot() << "\nNOP\n";
                    out << leaf() << "\n" << (pick(0, 3) ? operation() : division()) << "\n";
                    // Stored through the word below, at times a slot's address.
                    if (pick(0, 1)) out << (pick(0, 1) ? "STORE_W" : "STORE_W2") << "\n";
                    break;
                case 12:
                    // A store through an address computed before the value's
                    // push: a slot's address, or whatever word is on top.
                    if (pick(0, 1)) out << "PUSH_SLOTADDR8 " << slot() << "\nPUSH_I32 0\nADD\n";
                    out << leaf() << "\n" << (pick(0, 1) ? "STORE_W" : "STORE_W2") << "\n";
                    break;
                case 13:
                    // x = y op z.
                    out << "PUSH_SLOTADDR8 " << slot() << "\nPUSH_SLOT8 " << slot() << "\n"
                        << leaf() << "\n"
                        << (pick(0, 3) ? operation() : division()) << "\n"
                        << (pick(0, 1) ? "STORE_W" : "STORE_W2") << "\n";
                    break;
                case 14:
                    // A word loaded from a slot's address plus an offset (the
                    // slot the sum lands in, too), or from whatever is on top.
                    if (pick(0, 1)) out << "PUSH_SLOTADDR8 " << slot() << "\n";
                    // (The NOP keeps the push from fusing with the ADD.)
                    out << "PUSH_I32 " << 4 * pick(-3, 3) << "\nNOP\nADD\nDEREF\n";
                    break;
                case 15:
                    // A field of a slot's address taken as an object, of null,
                    // or of whatever is on top.
                    if (pick(0, 1))
                        out << (pick(0, 3) ? "PUSH_SLOTADDR8 " + std::to_string(slot()) : "PUSH_I32 0") << "\n";
                    out << "FIELD_ADDR8 " << pick(-3, 3) << "\nDEREF\n";
                    break;
                case 16:
                    // Pushes whose consumers come later.
                    for (int n = pick(2, 3); n > 0; --n)
                        out << (pick(0, 2) ? leaf() : "PUSH_SLOTADDR8 " + std::to_string(slot())) << "\n";
                    break;
                case 17:
                    // An index scaled by a constant and added to a base (a
                    // slot's address, at times, or whatever is below), and the
                    // word loaded from there.
                    if (pick(0, 1)) out << "PUSH_SLOTADDR8 " << slot() << "\n" << leaf() << "\n";
                    out << "PUSH_I32 " << (pick(0, 3) ? pick(-1, 4) : immediate()) << "\n"
                        << (pick(0, 1) ? "MUL" : "SHL") << "\nADD\n";
                    if (pick(0, 2)) out << "DEREF\n";
                    break;
                case 18: {
                    // Partial and updating stores through a slot's address or
                    // whatever word is below, loads through an address in a
                    // slot, and far slots.
                    static const char* const updates[] = {"STORE_B",    "STORE_H",   "MUL_INTO_W", "AND_TO_W",
                                                          "OR_TO_W",    "XOR_TO_W",  "ADD_TO_W",   "SUB_FROM_W"};
                    switch (pick(0, 4)) {
                        case 0:
                            if (pick(0, 1)) out << "PUSH_SLOTADDR8 " << slot() << "\n";
                            out << leaf() << "\n" << updates[pick(0, 7)] << "\n";
                            break;
                        case 1:
                            if (pick(0, 1)) out << "PUSH_SLOTADDR8 " << slot() << "\n";
                            out << (pick(0, 1) ? "STORE_ZERO_W" : "SET_CLASS Thing") << "\n";
                            break;
                        case 2:
                            out << "PUSH_DEREF1 " << slot() << "\n";
                            break;
                        case 3:
                            out << (pick(0, 1) ? "PUSH_SLOT32 " : "PUSH_SLOTADDR32 ") << pick(-8, 8) << "\n";
                            break;
                        default:
                            out << (pick(0, 1) ? "NEG" : "DUP") << "\n";
                            break;
                    }
                    break;
                }
                default: {
                    static const char* const singles[] = {"DUP", "NOP", "INC_W", "DEC_W", "STORE_W", "ADD_TO_W"};
                    out << (pick(0, 1) ? operation() : singles[pick(0, 5)]) << "\n";
                    break;
                }
            }
        }
        return out.str();
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(mRandom); }
    int slot() { return pick(-5, 2); }
    long long immediate() { return pick(0, 7) == 0 ? TInt32(mRandom()) : pick(-2, 3); }
    const char* comparison() {
        static const char* const names[] = {"EQ", "NE", "LT", "LE", "GT", "GE"};
        return names[pick(0, 5)];
    }
    const char* operation() {
        static const char* const names[] = {"ADD", "SUB", "MUL", "AND", "OR", "XOR", "SHL", "SHR"};
        return pick(0, 1) ? comparison() : names[pick(0, 7)];
    }
    const char* division() { return pick(0, 1) ? "DIV" : "REM"; }
    std::string leaf() {
        return pick(0, 1) ? "PUSH_SLOT8 " + std::to_string(slot()) : "PUSH_I32 " + std::to_string(immediate());
    }
    std::string branch() { return std::string(pick(0, 2) ? "JZ16 " : "JZ32 ") + std::to_string(pick(-30, 12)) + "\n"; }

    std::mt19937 mRandom;
};

TEST(Superinstructions, RandomProgramsEndTheSameWithAndWithoutFusion) {
    ProgramGenerator generator(20261212);
    int failures = 0;
    int compiled = 0;
    for (int i = 0; i < 1500 && failures == 0; ++i) {
        compiled += expectSameWithAndWithoutFusion(generator.next(), 200, "class Thing\n").compiled;
        failures = ::testing::Test::HasFailure() ? 1 : 0;
    }
    // Where the host compiles, most programs reach a block before they end
    // (the rest fail at once): the comparison is not void.
    if (CompiledCode::available()) {
        EXPECT_GT(compiled, 1000);
    }
}

// Each sequence pushes `pushes` words part-way. Started with less room than
// that, it must overflow at the same instruction as unfused.
TEST(Superinstructions, StackOverflowInsideAFusedSequenceFailsAtTheSameInstruction) {
    const struct {
        const char* sequence;
        int pushes;
    } cases[] = {
        {"PUSH_SLOT8 0\nPUSH_I32 1\nADD", 2},
        {"PUSH_SLOT8 0\nPUSH_SLOT8 0\nLT\nJZ16 1\nNOP", 2},
        {"PUSH_SLOTADDR8 -1\nPUSH_SLOT8 0\nADD_TO_W", 2},
        {"PUSH_SLOTADDR8 -1\nPUSH_I32 5\nSTORE_W", 2},
        {"PUSH_SLOTADDR8 -1\nINC_W", 1},
        {"PUSH_SLOT8 0\nJZ16 1\nNOP", 1},
        {"PUSH_I32 7\nREM", 1},
        {"PUSH_SLOTADDR8 -1\nPUSH_I32 0\nADD\nPUSH_SLOT8 0\nSTORE_W", 2},
        {"PUSH_SLOTADDR8 -1\nPUSH_SLOT8 0\nPUSH_I32 3\nSHL\nSTORE_W", 3},
    };
    for (const auto& c : cases) {
        for (int room = 0; room <= c.pushes; ++room) {
            const std::string body =
                "ADJUST32 " + std::to_string(VirtualMachine::kStackWords - 1 - room) + "\n" + c.sequence;
            const Outcome outcome = expectSameWithAndWithoutFusion(body);
            if (room < c.pushes) {
                EXPECT_EQ(outcome.error, "11 RuntimeException: operand stack overflow") << body;
            }
        }
    }
}

// A comparison fused with its jump needs two operands on the stack.
TEST(Superinstructions, CompareAndBranchOnAShallowStackUnderflowsAsUnfused) {
    const Outcome outcome = expectSameWithAndWithoutFusion("ADJUST8 -1\nLT\nJZ16 1\nNOP");
    EXPECT_EQ(outcome.error, "11 RuntimeException: operand stack underflow");
    EXPECT_EQ(outcome.programCounter, 3);  // the JZ16 after the LT at 2
}

// A division by 0 or a store through a bad address inside a fused sequence
// fails at the dividing or storing instruction (the error itself is compared
// with the unfused run's).
TEST(Superinstructions, FailuresInsideFusedSequencesComeFromTheirOwnInstruction) {
    const struct {
        const char* body;
        TInt32 programCounter;
    } cases[] = {
        {"PUSH_I32 7\nPUSH_I32 0\nDIV", 10},
        {"PUSH_I32 7\nPUSH_SLOT8 0\nREM", 7},
        {"ADJUST8 1\nPUSH_SLOTADDR8 -1\nPUSH_SLOT8 -1\nPUSH_I32 0\nREM\nSTORE_W", 11},
        {"PUSH_I32 0\nPUSH_I32 5\nSTORE_W", 10},
        {"PUSH_I32 4\nPUSH_SLOT8 0\nSTORE_W", 7},
    };
    for (const auto& c : cases) {
        const Outcome outcome = expectSameWithAndWithoutFusion(c.body);
        EXPECT_NE(outcome.error, "") << c.body;
        EXPECT_EQ(outcome.programCounter, c.programCounter) << c.body;
    }
}

// Fused code in a recursion 400 calls deep, with a collection at the bottom,
// then an exception thrown at the bottom of another and caught in main; cut
// short by the step budget at a few depths as well.
TEST(Superinstructions, RecursionWithCollectionsAndExceptionsEndsTheSame) {
    const std::string declarations = "class First\nclass Boom\nmethod down params 1 results 1 locals 1\n";
    // down(n): t = n * 3 % 7, then 0 at n = 0, down(n - 1) + t above, and
    // down(n + 1) + t below, down(-1) throwing.
    const std::string body = R"(
  ADJUST8 1
  PUSH_I32 400
  CALL down down
  NATIVE Debug 1
  TRY 0 caught
  ADJUST8 1
  PUSH_I32 -400
  CALL down down
  NATIVE Debug 1
caught:
  NOP
  DEREF
  NATIVE Debug 1
  RETURN 0 1
down:
  ADJUST8 1
  PUSH_SLOT8 -3
  PUSH_I32 0
  EQ
  JZ16 nonzero
  NATIVE Debug 2
  ADJUST8 -1
  RETURN 0 2
nonzero:
  PUSH_SLOTADDR8 -1
  PUSH_SLOT8 -4
  PUSH_I32 3
  MUL
  STORE_W
  PUSH_SLOTADDR8 -1
  PUSH_SLOT8 -2
  PUSH_I32 7
  REM
  STORE_W
  PUSH_SLOT8 -3
  PUSH_I32 0
  LT
  JZ16 positive
  PUSH_SLOT8 -3
  PUSH_I32 -1
  EQ
  JZ16 negative
  NEW 1 1
  DUP
  SET_CLASS Boom
  THROW
negative:
  ADJUST8 1
  PUSH_SLOT8 -4
  PUSH_I32 1
  ADD
  CALL down down
  JMP16 combine
positive:
  ADJUST8 1
  PUSH_SLOT8 -4
  PUSH_I32 1
  SUB
  CALL down down
combine:
  PUSH_SLOT8 -2
  ADD
  PUSH_SLOTADDR8 -5
  PUSH_SLOT8 -2
  STORE_W
  ADJUST8 -2
  RETURN 0 2)";
    const Outcome whole = expectSameWithAndWithoutFusion(body, 100000, declarations);
    EXPECT_EQ(whole.error, "");
    TInt32 sum = 0;
    for (TInt32 n = 1; n <= 400; ++n) sum += n * 3 % 7;
    EXPECT_EQ(whole.reported, (std::vector<TInt32>{sum, 1}));  // Boom, the second class, is number 1
    for (TInt64 steps : {50, 399, 401, 777}) expectSameWithAndWithoutFusion(body, steps, declarations);
}

// A jump into the middle of a fused sequence runs the rest of it unfused.
TEST(Superinstructions, JumpsIntoAFusedSequenceRunItsRemainder) {
    const Outcome outcome = expectSameWithAndWithoutFusion(R"(
  PUSH_I32 3
  JMP16 into
  PUSH_SLOT8 -1
into:
  PUSH_I32 10
  ADD
  NATIVE Debug 1)");
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.reported, std::vector<TInt32>{13});
}

// A fused backward branch is a safe point like the plain one.
TEST(Superinstructions, FusedBackwardBranchesCountSteps) {
    const std::string loop = R"(
  ADJUST8 2
top:
  PUSH_SLOTADDR8 -1
  INC_W
  PUSH_SLOT8 -1
  NATIVE Debug 1
  PUSH_SLOT8 -2
  JZ16 top)";
    const Outcome outcome = expectSameWithAndWithoutFusion(loop, 5);
    EXPECT_EQ(outcome.error, "11 RuntimeException: step budget exhausted");
    EXPECT_EQ(outcome.reported, (std::vector<TInt32>{1, 2, 3, 4, 5, 6}));
}

// A native that loads an image moves the code the interpreter decoded; the run
// goes on after the native at the same code index.
class LoadingMachine : public TestMachine {
public:
    std::vector<uint8_t> extra;
    void nativeCall(TInt32 group, TInt32 index) override {
        if (group == TInt32(NativeGroup::Debug) && index == 20) {
            load(CAppsString("extra.mcb"), extra.data(), TInt32(extra.size()));
            return;
        }
        TestMachine::nativeCall(group, index);
    }
};

TEST(Superinstructions, LoadingFromANativeKeepsTheRunGoing) {
    LoadingMachine vm;
    std::string padding;
    for (int i = 0; i < 200; ++i) padding += "NOP\n";
    vm.extra = mainImage(padding);
    vm.loadImage(mainImage(R"(
  ADJUST8 1
  NATIVE Debug 20
  PUSH_SLOTADDR8 -1
  PUSH_I32 41
  ADD_TO_W
  PUSH_SLOTADDR8 -1
  INC_W
  PUSH_SLOT8 -1
  NATIVE Debug 1
  ADJUST8 -1)"));
    const TInt32 codeBefore = vm.code().size();
    vm.invoke("main");
    EXPECT_GT(vm.code().size(), codeBefore);
    EXPECT_EQ(vm.reported, std::vector<TInt32>{42});
}

}  // namespace

namespace {

// A loop calling a method that works on its frame through slot addresses,
// divides, shifts, loads through addresses kept in slots and returns a value:
// each call and return, and each pass of the loop, is a safe point, so the
// step budget cuts the run at every kind of place.
TEST(Superinstructions, CallsInALoopEndTheSameWhereverTheBudgetCutsThem) {
    const std::string declarations = "method mix params 2 results 1 locals 2\n";
    // main: for (i = 40; i != 0; --i) total += mix(i, total); report total.
    // mix(a, b): t = &a; u = *t * 7 / 3 + (b >> 2) % 5; result = u ^ a.
    const std::string body = R"(
  ADJUST8 2
  PUSH_SLOTADDR8 -1
  PUSH_I32 40
  STORE_W
loop:
  PUSH_SLOT8 -1
  JZ16 done
  PUSH_SLOTADDR8 -2
  ADJUST8 1
  PUSH_SLOT8 -3
  PUSH_SLOT8 -5
  CALL mix mix
  ADD_TO_W
  PUSH_SLOTADDR8 -1
  DEC_W
  JMP16 loop
done:
  PUSH_SLOT8 -2
  NATIVE Debug 1
  ADJUST8 -2
  RETURN 0 1
mix:
  ADJUST8 2
  PUSH_SLOTADDR8 -1
  PUSH_SLOTADDR8 -6
  STORE_W
  PUSH_SLOTADDR8 -2
  PUSH_DEREF1 -2
  PUSH_I32 7
  MUL
  PUSH_I32 3
  DIV
  PUSH_SLOT8 -6
  PUSH_I32 2
  SHR
  PUSH_I32 5
  REM
  ADD
  STORE_W
  PUSH_SLOTADDR8 -6
  PUSH_SLOT8 -3
  PUSH_SLOT8 -7
  XOR
  STORE_W
  ADJUST8 -2
  RETURN 0 3)";
    const Outcome whole = expectSameWithAndWithoutFusion(body, 100000, declarations);
    EXPECT_EQ(whole.error, "");
    EXPECT_EQ(whole.compiled, CompiledCode::available());
    TInt32 total = 0;
    for (TInt32 i = 40; i != 0; --i) total += (i * 7 / 3 + (total >> 2) % 5) ^ i;
    EXPECT_EQ(whole.reported, std::vector<TInt32>{total});
    for (TInt64 steps : {0, 1, 2, 3, 17, 40, 41, 79, 80, 81, 119, 120})
        expectSameWithAndWithoutFusion(body, steps, declarations);
}

}  // namespace
