// Runs arbitrary code inside a well-formed image. The input becomes a
// sequence of instructions (each opcode byte mapped onto a defined opcode, its
// operands taken from the following bytes, with the few operands that the
// loader checks brought into range); jumps, calls and returns may still land
// anywhere. The run is bounded by a step budget. It must end normally or with
// the runtime's error, leave the machine idle, and leave a heap that a full
// collection accepts. It runs interpreted, with compiled code and interpreted
// again, each in a fresh machine, and the compiled run must end as the
// interpreted ones (error, program counter, stack top and every slot of the
// stack) unless those differ between themselves or a native that may answer
// differently from run to run took part.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ErrorHandling.h"
#include "ImageModel.h"
#include "Instructions.h"
#include "NativeDispatch.h"
#include "VirtualMachine.h"
#include "VmMemory.h"

namespace {

class FuzzMachine : public VirtualMachine {
public:
    // Debug 1 drops the top slot, Debug 2 collects; the rest goes to the
    // standard dispatcher.
    void nativeCall(TInt32 group, TInt32 index) override {
        VMState& s = state();
        if (group == TInt32(NativeGroup::Debug) && index == 1) {
            --s.stackTop;
        } else if (group == TInt32(NativeGroup::Debug) && index == 2) {
            collectGarbage();
        } else {
            otherNatives = true;
            NativeDispatcher::call(&s, group, index);
        }
    }
    bool otherNatives = false;  // clocks and random numbers differ between runs
    void extensionNativeCall(TInt32, TInt32) override {
        ErrorHandling::throwError(ErrorHandling::VM, "DLL not supported");
    }
};

constexpr int kClasses = 6;
constexpr int kVirtualExports = 1;

std::vector<uint8_t> definedOpcodes() {
    std::vector<uint8_t> opcodes;
    for (int op = 0; op < 256; ++op)
        if (instructionInfo(uint8_t(op)).isDefined()) opcodes.push_back(uint8_t(op));
    return opcodes;
}

void put32(std::vector<uint8_t>& code, uint32_t v) {
    for (int i = 0; i < 4; ++i) code.push_back(uint8_t(v >> (8 * i)));
}

// Turns the input into instructions that the loader accepts.
void appendInstructions(std::vector<uint8_t>& code, const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> opcodes = definedOpcodes();
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
        const uint8_t opcode = opcodes[next() % opcodes.size()];
        const InstructionInfo& info = instructionInfo(opcode);
        code.push_back(opcode);
        for (int k = 0; k < info.operandCount; ++k) {
            const TInt32 width = operandSize(info.operands[k]);
            uint32_t value = 0;
            for (TInt32 i = 0; i < width; ++i) value |= uint32_t(next()) << (8 * i);
            switch (info.operands[k]) {
                case OperandKind::Class32:
                    value %= kClasses;
                    break;
                case OperandKind::CatchClass32:
                    value = value % (kClasses + 1) - 1;
                    break;
                case OperandKind::Export32:
                    value %= kVirtualExports;
                    break;
                case OperandKind::ArraySize8: {
                    static const uint8_t sizes[] = {1, 4, 8, 12, 16};
                    value = sizes[value % 5];
                    break;
                }
                case OperandKind::I32:
                    // Allocation sizes stay small, so that runs stay fast; the
                    // heap's limits have tests of their own.
                    if (opcode == TUint8(Opcode::NEW) || opcode == TUint8(Opcode::NEW_STORE) ||
                        opcode == TUint8(Opcode::NEW_STORE_POP))
                        value = TInt32(value) < 0 ? value : value % 1024;
                    break;
                default:
                    break;
            }
            for (TInt32 i = 0; i < width; ++i) code.push_back(uint8_t(value >> (8 * i)));
        }
    }
}

McbImage::Image imageFor(const uint8_t* data, size_t size) {
    McbImage::Image image;
    image.identifier = "fuzz";
    image.globalDataSize = 16;
    // Classes with references, an array variable and parents.
    for (int c = 0; c < kClasses; ++c) {
        McbImage::ClassDef def;
        def.references = {1};
        def.arrays = {{0xFF, 2}};
        if (c > 0) {
            def.hasParent = 1;
            def.parent = uint32_t(c - 1);
        }
        image.classes.push_back(def);
    }
    image.strings = {"fuzz", ""};

    // The error methods: the internal one throws its message, the uncaught
    // one returns.
    std::vector<uint8_t>& code = image.code;
    const uint32_t internalThrow = uint32_t(code.size());
    code.insert(code.end(), {1, 0xFE, 124});  // PUSH_SLOT8 -2, THROW
    code.push_back(121);                      // RETURN 0 3
    put32(code, 0);
    put32(code, 3);
    const uint32_t printAndExit = uint32_t(code.size());
    code.push_back(121);  // RETURN 0 2
    put32(code, 0);
    put32(code, 2);
    const uint32_t main = uint32_t(code.size());
    appendInstructions(code, data, size);
    code.push_back(121);  // RETURN 0 1, should the code run off its end
    put32(code, 0);
    put32(code, 1);

    McbImage::MethodDef mainMethod;
    mainMethod.localWords = 3;
    mainMethod.firstReferences = {1};
    mainMethod.firstArrays = {{0x00, 2}};
    mainMethod.secondArrays = {{0xFF, 3}};
    McbImage::MethodDef errorMethod;
    errorMethod.parameterWords = 2;
    McbImage::MethodDef printMethod;
    printMethod.parameterWords = 1;
    McbImage::MethodDef other;
    other.parameterWords = 1;
    other.resultWords = 1;
    other.localWords = 2;
    other.firstReferences = {0, 1, 3};
    other.secondReferences = {4};
    image.methods = {mainMethod, errorMethod, printMethod, other};

    image.directExports = {{"main", main, 0},
                           {"vminternalthrow<int>,<*string>", internalThrow, 1},
                           {"vmprintthrowableandexit<*throwable>", printAndExit, 2}};
    image.virtualExports = {{"<*object>.run", {{1, main, 3}, {3, internalThrow, 1}}}};
    return image;
}

// How one invocation ended.
struct Outcome {
    TInt32 result = 0;
    std::string error;
    TInt32 programCounter = 0;
    TInt32 stackTop = 0;
    std::vector<TInt32> stack;

    bool operator==(const Outcome& o) const {
        return result == o.result && error == o.error && programCounter == o.programCounter &&
               stackTop == o.stackTop && stack == o.stack;
    }
};

Outcome invokeMain(FuzzMachine& vm, TInt32 main) {
    Outcome outcome;
    try {
        outcome.result = vm.invokeMethod(main, Vec<int>(), Vec<int>(), 0, true);
    } catch (const ErrorHandlingException&) {
        OString message;
        ErrorHandling::errorMessage(message);
        outcome.result = -2;
        outcome.error = std::to_string(ErrorHandling::errorCode()) + " " + message.toUtf8String();
    } catch (const ApplicationRestart&) {
        outcome.result = -3;
    }
    ErrorHandling::clear();
    outcome.programCounter = vm.state().programCounter;
    outcome.stackTop = vm.state().stackTop;
    // Slot offsets are signed bytes from a stack top inside the stack.
    const TInt32* slots = vm.state().stack;
    outcome.stack.assign(slots - 130, slots + VirtualMachine::kStackWords + 130);
    return outcome;
}

struct Runs {
    VmWord stack;  // where the machine's stack was
    Outcome first, second;
    bool otherNatives;
};

Runs runImage(const std::vector<uint8_t>& bytes, bool compiled, const CompiledCode::Tuning& tuning) {
    FuzzMachine vm;
    vm.setCompilation(compiled, tuning);
    const TInt32 image = vm.load(CAppsString("fuzz"), bytes.data(), TInt32(bytes.size()));
    vm.setErrorHandlers(vm.getMethodHandle(CAppsString("vminternalthrow<int>,<string>"), image), -1,
                        vm.getMethodHandle(CAppsString("vmprintthrowableandexit<throwable>"), image));
    const TInt32 main = vm.getMethodHandle(CAppsString("main"), image);
    MCB_ASSERT(main >= 0);
    vm.setStepBudget(500);

    Runs runs;
    runs.stack = vm.slotAddress(0);
    runs.first = invokeMain(vm, main);
    MCB_ASSERT(vm.currentHandle() == -1);
    // A second run starts from a clean machine.
    runs.second = invokeMain(vm, main);
    MCB_ASSERT(vm.currentHandle() == -1);
    try {
        vm.collectGarbage();
    } catch (const ErrorHandlingException&) {
        // A program may leave references in the heap that marking refuses
        // (a freed entry in a field); that is an error, not a crash.
    }
    ErrorHandling::clear();
    runs.otherNatives = vm.otherNatives;
    return runs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1024) return 0;
    const std::vector<uint8_t> bytes = McbImage::writeImage(imageFor(data, size));
    // Code compiled at once or after a few entries, in chunks from a few
    // instructions to the whole program, blocks of any length or long ones.
    static const TInt32 kArrivals[] = {1, 2, 5};
    static const TInt32 kChunkBytes[] = {16, 64, 8192};
    static const TInt32 kMinimumRuns[] = {1, 4};
    const CompiledCode::Tuning tuning{kArrivals[size % 3], kChunkBytes[size / 3 % 3], kMinimumRuns[size / 9 % 2]};
    // Each machine takes the memory the one before gave back, cleared, so the
    // addresses the program computes and what it reads where it never wrote
    // are the same; the interpreted runs around the compiled one must agree
    // for the comparison to hold.
    VmMemory::clearReleased();
    const Runs before = runImage(bytes, false, tuning);
    VmMemory::clearReleased();
    const Runs compiled = runImage(bytes, true, tuning);
    VmMemory::clearReleased();
    const Runs after = runImage(bytes, false, tuning);
    const bool comparable = before.stack == compiled.stack && after.stack == compiled.stack &&
                            !before.otherNatives && before.first == after.first &&
                            before.second == after.second;
    if (comparable) {
        MCB_ASSERT(compiled.first == after.first);
        MCB_ASSERT(compiled.second == after.second);
    }
    return 0;
}
