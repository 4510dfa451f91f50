// The machine's construction, its operand stack and the execution copy of the code.
#include "VirtualMachine.h"

#include <cstdlib>
#include <cstring>

#include "ErrorHandling.h"
#include "Instructions.h"

namespace {

// Words on each side of the operand stack: an s8 slot offset and the few
// words that an instruction or a native moves past a checked stack top stay
// inside the allocation.
constexpr TInt32 kGuardWords = 256;
// Bytes after the code: longer than any instruction, and no opcode.
constexpr TInt32 kCodeTail = 16;
constexpr TUint8 kInvalidOpcode = 127;
static_assert(!kInstructionTable[kInvalidOpcode].isDefined(), "the code tail must not decode");

}  // namespace

VirtualMachine::VirtualMachine(HeapAllocator* globalBlocks)
    : mHeap(this, mClassReferenceOffsets, mClassArrayOffsets, mClassArrayFlags),
      mGlobalBlockHeap(globalBlocks ? globalBlocks : &mHeap) {
    const TUint32 bytes = TUint32(kStackWords + 2 * kGuardWords) * 4;
    mStackAllocation = VmMemory::allocatePointer<TInt32>(VmMemory::Region::Data, bytes);
    if (!mStackAllocation) ErrorHandling::throwError(ErrorHandling::Runtime, "no memory for the operand stack");
    std::memset(mStackAllocation, 0, bytes);
    mState.stack = mStackAllocation + kGuardWords;
    mState.heap = &mHeap;
    mStackWord = VmMemory::toWord(mState.stack);
    setStepBudget(-1);
    scheduleCollection();
    const char* interpretOnly = std::getenv("MCB_NO_COMPILED_CODE");
    setCompilation(!(interpretOnly && *interpretOnly && *interpretOnly != '0'));
}

VirtualMachine::~VirtualMachine() {
    VmMemory::releasePointer(mStackAllocation);
}

VMHeap* VirtualMachine::getHeap() {
    return &mHeap;
}

void VirtualMachine::setErrorHandlers(TInt32 internalThrow, TInt32 printThrowable, TInt32 printThrowableAndExit) {
    mInternalThrowHandle = internalThrow;
    mPrintThrowableHandle = printThrowable;
    mPrintThrowableAndExitHandle = printThrowableAndExit;
}

void VirtualMachine::setStepBudget(TInt64 steps) {
    mStepBudget = steps;
    mStepsLeft = steps < 0 ? INT64_MAX : steps;
}

void VirtualMachine::refreshCode() {
    if (mExecCodeSize == mCode.size()) return;
    const TInt32 size = mCode.size();
    mExecCode.resize(size + kCodeTail);
    if (size > 0) std::memcpy(mExecCode.data(), mCode.data(), size_t(size));
    for (TInt32 i = size; i < size + kCodeTail; ++i) mExecCode[i] = kInvalidOpcode;
    mExecCodeSize = size;
}

void VirtualMachine::stackFault(TInt32 top) const {
    ErrorHandling::throwError(ErrorHandling::Runtime, top < -1 ? "operand stack underflow" : "operand stack overflow");
}

void VirtualMachine::checkCodeAddress(TInt64 address, const char* what) const {
    if (address < 0 || address >= mCode.size()) {
        OString detail(what);
        detail.append(OString(" outside the code: "));
        detail.append(OString::fromInt64(address));
        ErrorHandling::throwError(ErrorHandling::Runtime, detail);
    }
}

TInt32 VirtualMachine::nextInstruction(TInt32 pc) const {
    if (pc < 0 || pc >= mCode.size()) return pc + 1;
    const InstructionInfo& info = instructionInfo(TUint8(mCode[pc]));
    return pc + (info.isDefined() ? info.length : 1);
}
