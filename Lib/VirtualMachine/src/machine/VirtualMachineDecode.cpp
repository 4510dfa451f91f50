// The decoder of the interpreter. The code is decoded once into a side array
// with one entry per code byte: the handler to run and the operands, already
// sign-extended, scaled or turned into absolute code indices. Because every
// byte has its own entry, a jump to any code index behaves as on the raw code.
//
// Some instructions get a handler of their own for common operands (a jump
// whose target is known to be valid, ADJUST by one); then fusion gives an
// instruction that starts sequences of the fusion list the handler that runs
// one of them whole (superinstructions): the one that leaves the fewest
// handlers to run until execution leaves the straight line. Every entry gets
// its own choice, so a jump into a sequence runs the best cover of its rest.
#include <algorithm>
#include <vector>

#include "DecodedCode.h"
#include "VirtualMachine.h"

using namespace DecodedCode;

void VirtualMachine::refreshDecoded(const std::uintptr_t* handlers, bool compiledCodeUsable) {
    refreshCode();
    if (mCallFrameMethods != mMethods.size()) {
        mCallFrameMethods = -1;
        mCallFrameWords.resize(mMethods.size());
        for (TInt32 m = 0; m < mMethods.size(); ++m)
            mCallFrameWords[m] = wrapAdd(mMethods[m].parameterWords, mMethods[m].resultWords);
        mCallFrameMethods = mMethods.size();
        mDecodedCodeSize = -1;  // compiled code reads the frame sizes
    }
    if (mDecodedCodeSize == mExecCodeSize) return;

    mDecodedCodeSize = -1;
    const TUint8* const code = mExecCode.data();
    const TInt32 size = mExecCodeSize;
    const TInt32 total = mExecCode.size();  // the code and its tail of invalid opcodes
    mDecoded.resize(total);
    DecodedInstruction* const decoded = mDecoded.data();
    for (TInt32 pc = 0; pc < total; ++pc) {
        const TUint8 op = code[pc];
        DecodedInstruction& d = decoded[pc];
        d = DecodedInstruction{handlers[op], 0, 0};
        const InstructionInfo& info = instructionInfo(op);
        if (!info.isDefined() || pc >= size) continue;  // the tail never decodes operands
        // The operands as read: signed except the heap type of NEW.
        TInt32 values[kMaxOperands] = {};
        for (TInt32 k = 0; k < info.operandCount; ++k) {
            const TUint8* p = code + pc + operandOffset(info, k);
            switch (info.operands[k]) {
                case OperandKind::U8:
                    values[k] = p[0];
                    break;
                case OperandKind::Jump16:
                    values[k] = readI16(p);
                    break;
                default:
                    values[k] = operandSize(info.operands[k]) == 1 ? readS8(p) : readI32(p);
                    break;
            }
        }
        d.a = values[0];
        d.b = values[1];
        switch (Opcode(op)) {
            case Opcode::PUSH_SLOT8:
            case Opcode::PUSH_DEREF1:
            case Opcode::PUSH_DEREF2:
            case Opcode::PUSH_DEREF3:
            case Opcode::PUSH_SLOTADDR8:
                d.a += 1;  // slot T + 1 + d
                break;
            case Opcode::FIELD_ADDR8:
            case Opcode::FIELD_ADDR32:
                d.a = wrapMul(4, d.a);
                d.b = info.length;
                break;
            case Opcode::ADJUST8:
            case Opcode::ADJUST32:
                d.b = info.length;
                if (d.a == 1) d.handler = handlers[kPushZero];
                if (d.a == -1) d.handler = handlers[kDropOne];
                break;
            case Opcode::MAKE_ARRAY8:
            case Opcode::MAKE_ARRAY32:
            case Opcode::ZERO_WORDS8:
            case Opcode::ZERO_WORDS32:
            case Opcode::COPY_WORDS8:
            case Opcode::COPY_WORDS32:
            case Opcode::LOAD_WORDS8:
            case Opcode::LOAD_WORDS32:
            case Opcode::STORE_WORDS8:
            case Opcode::STORE_WORDS32:
                d.b = info.length;
                break;
            case Opcode::JZ16:
            case Opcode::JZ32:
            case Opcode::JMP16:
            case Opcode::JMP32: {
                // A target outside the code keeps the opcode's own handler,
                // which raises the error when the jump is taken.
                const TInt64 target = jumpTarget(code, pc);
                d.b = info.length;
                if (target < 0 || target >= size) break;
                const bool branch = op == TUint8(Opcode::JZ16) || op == TUint8(Opcode::JZ32);
                const bool backward = target <= pc;
                d.a = TInt32(target);
                d.handler = handlers[branch ? (backward ? kBranchBackward : kBranchForward)
                                            : (backward ? kJumpBackward : kJumpForward)];
                break;
            }
            case Opcode::CALL:
                // Both stay valid: loading only adds code and methods.
                if (d.a >= 0 && d.a < size && d.b >= 0 && d.b < mCallFrameMethods) d.handler = handlers[kCallKnown];
                break;
            case Opcode::RETURN:
                if (d.a == 0 && d.b >= 1) d.handler = handlers[kReturnTop];
                break;
            case Opcode::TRY:
                // The handler's code index, less one: the offset is from the last byte.
                d.b = wrapAdd(pc + info.length - 1, d.b);
                break;
            default:
                break;
        }
    }
    if (mFusion) fuse(handlers);
    mCompiled.clear();
    mFallbackHandlers.clear();
    if (mCompile && compiledCodeUsable) compileDecoded(handlers);
    mDecodedCodeSize = size;
}

void VirtualMachine::fuse(const std::uintptr_t* handlers) {
    const TUint8* const code = mExecCode.data();
    const TInt32 size = mExecCodeSize;
    DecodedInstruction* const decoded = mDecoded.data();
    bool startsFusion[256] = {};
    for (const Fusion& candidate : kFusions) startsFusion[TUint8(candidate.ops[0])] = true;
    // Handlers run from each index on while execution falls through, when
    // every index takes its cheapest choice: the longest match at each index
    // can leave the next one without a partner, so the choice at an index
    // looks at the cost of what follows (computed backwards).
    std::vector<TInt32> handlersRun(size_t(size) + 1, 0);
    for (TInt32 pc = size - 1; pc >= 0; --pc) {
        const TInt32 own = pc + instructionInfo(code[pc]).length;
        handlersRun[pc] = 1 + (own <= size ? handlersRun[own] : 0);
        if (!startsFusion[TUint8(fusionClass(code[pc]))]) continue;
        // The instructions from here, as the patterns name them, and where
        // each ends; a conditional jump fuses only when its target lies in
        // the code.
        Opcode sequence[kMaxFusedInstructions];
        TInt32 ends[kMaxFusedInstructions];
        TInt32 count = 0;
        for (TInt32 at = pc; count < kMaxFusedInstructions && at < size; ++count) {
            sequence[count] = fusionClass(code[at]);
            const bool branch =
                decoded[at].handler == handlers[kBranchForward] || decoded[at].handler == handlers[kBranchBackward];
            if (sequence[count] == Opcode::JZ16 && !branch) break;
            at += instructionInfo(code[at]).length;
            ends[count] = at;
        }
        for (const Fusion& candidate : kFusions) {
            if (candidate.count > count || !std::equal(candidate.ops, candidate.ops + candidate.count, sequence))
                continue;
            const TInt32 end = ends[candidate.count - 1];
            const TInt32 cost = 1 + (end <= size ? handlersRun[end] : 0);
            if (cost > handlersRun[pc]) continue;
            handlersRun[pc] = cost;
            decoded[pc].handler = handlers[candidate.handler];
        }
    }
}

void VirtualMachine::compileDecoded(const std::uintptr_t* handlers) {
    const CompiledCode::Methods methods{mCallFrameWords.data(), mCallFrameMethods};
    if (!mCompiled.prepare(mExecCode.data(), mExecCodeSize, methods, kStackWords, mStackWord)) return;
    // Blocks count their entries until their chunk is compiled; a compiled
    // instruction that hands itself back runs the handler it had.
    mFallbackHandlers.resize(mDecoded.size());
    for (TInt32 pc = 0; pc < mDecoded.size(); ++pc) {
        mFallbackHandlers[size_t(pc)] = mDecoded[pc].handler;
        if (mCompiled.isBlockStart(pc)) mDecoded[pc].handler = handlers[kWarm];
    }
    mCompiledState.stack = mState.stack;
    mCompiledState.entries = mCompiled.entries();
    mCompiledState.leave = mCompiled.leave();
    mCompiledState.callTop = mCalls.topAddress();
    mCompiledState.callData = mCalls.dataAddress();
    mCompiledState.callEnd = mCalls.endAddress();
}
