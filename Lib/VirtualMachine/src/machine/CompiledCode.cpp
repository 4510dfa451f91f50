// The template compiler. The code is swept from its start, one instruction
// after another, to find the instructions with templates and where blocks
// start (leaders). A chunk is compiled block by block: every instruction gets
// machine code that starts with its checks (the stack top, the memory it
// touches, the safe point) and leaves through a stub that hands its code
// index back when one fails. Inside a block the stack top register lags the
// stack top by an amount known while compiling, and what is known of the
// slots (a register or a constant holding the same value, or that a slot
// holds the address of another) saves loads and checks; every push still
// writes its slot. Straight-line successors fall through, jumps and calls go
// straight to their target's code (through the entry table into another
// chunk), returns look their address up in the entry table. An index with no
// code (an instruction without a template, a byte inside an instruction, a
// block not worth entering, the end of the code) is handed back to the
// interpreter.
//
// Registers while compiled code runs: rbx the stack's slot 0, r12 the stack
// top, r13 the host address of VM address 0, r14 the data window's start,
// r15 the CompiledCodeState, rbp the entry table; the rest are scratch.
#include "CompiledCode.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <new>
#include <utility>

#include "DecodedCode.h"
#include "Instructions.h"

#if MCB_HAVE_ASMJIT && defined(__x86_64__)
#include <asmjit/x86.h>
#define MCB_COMPILED_CODE 1
#else
#define MCB_COMPILED_CODE 0
#endif

using namespace DecodedCode;

#if MCB_COMPILED_CODE

struct CompiledCode::Runtime {
    asmjit::JitRuntime jit;
    void* trampoline = nullptr;
    std::vector<void*> chunks;
};

namespace {

namespace x86 = asmjit::x86;
using asmjit::imm;
using asmjit::Label;

// Records that emission failed; the code is then dropped.
class FailureFlag : public asmjit::ErrorHandler {
public:
    void handleError(asmjit::Error, const char*, asmjit::BaseEmitter*) override { failed = true; }
    bool failed = false;
};

const x86::Gp kStack = x86::rbx;
const x86::Gp kTop = x86::r12;
const x86::Gp kMemory = x86::r13;
const x86::Gp kDataStart = x86::r14;
const x86::Gp kState = x86::r15;
const x86::Gp kEntries = x86::rbp;

template <typename Field>
x86::Mem stateField(Field CompiledCodeState::*field) {
    static const CompiledCodeState probe{};
    const auto offset = reinterpret_cast<const char*>(&(probe.*field)) - reinterpret_cast<const char*>(&probe);
    return x86::qword_ptr(kState, int32_t(offset));
}

// One instruction as the compiler sees it.
struct Instruction {
    Opcode op;
    TInt32 pc;
    TInt32 length;
    TInt32 a = 0;  // operands as read (signed)
    TInt32 b = 0;
    TInt64 target = -1;  // of a jump
};

bool isJump(Opcode op) {
    return op == Opcode::JZ16 || op == Opcode::JZ32 || op == Opcode::JMP16 || op == Opcode::JMP32;
}

// Whether execution goes on to the next instruction after a compiled one
// (jumps, calls and returns go elsewhere).
bool runsOn(Opcode op) {
    return op != Opcode::JMP16 && op != Opcode::JMP32 && op != Opcode::CALL && op != Opcode::RETURN;
}

Instruction readInstruction(const TUint8* code, TInt32 pc) {
    const TUint8 byte = code[pc];
    const InstructionInfo& info = instructionInfo(byte);
    Instruction in{Opcode(byte), pc, info.isDefined() ? TInt32(info.length) : 1};
    if (!info.isDefined()) return in;
    TInt32* values[2] = {&in.a, &in.b};
    for (TInt32 k = 0; k < info.operandCount && k < 2; ++k) {
        const TUint8* p = code + pc + operandOffset(info, k);
        switch (operandSize(info.operands[k])) {
            case 1:
                *values[k] = readS8(p);
                break;
            case 2:
                *values[k] = readI16(p);
                break;
            default:
                *values[k] = readI32(p);
                break;
        }
    }
    if (isJump(in.op)) in.target = jumpTarget(code, pc);
    return in;
}

// What compiled code knows of a stack slot at compile time, beyond its
// memory (which always holds the slot's value, as on the stack machine): a
// register holding the same value, the value itself, or that the value is
// the address of another slot. Positions are slot indices relative to the
// stack top register.
struct Known {
    bool inRegister = false;
    x86::Gp reg;
    bool isConstant = false;
    TInt32 constant = 0;
    bool isSlotAddress = false;
    TInt64 slot = 0;  // the position of the slot it addresses

    bool usable() const { return inRegister || isConstant; }
};

// Registers that hold slot values; rax, rcx and rdx stay free for the
// templates' own use.
const x86::Gp kValueRegisters[] = {x86::rsi, x86::rdi, x86::r8, x86::r9, x86::r10, x86::r11};

// Whether the instruction has a template for its operands.
bool compilable(const Instruction& in, const CompiledCode::Program& p) {
    switch (in.op) {
        case Opcode::NOP:
        case Opcode::PUSH_SLOT8:
        case Opcode::PUSH_DEREF1:
        case Opcode::PUSH_SLOTADDR8:
        case Opcode::PUSH_SLOTADDR32:
        case Opcode::DUP:
        case Opcode::DEREF:
        case Opcode::FIELD_ADDR8:
        case Opcode::FIELD_ADDR32:
        case Opcode::PUSH_I32:
        case Opcode::STORE_W:
        case Opcode::STORE_W2:
        case Opcode::STORE_H:
        case Opcode::STORE_B:
        case Opcode::STORE_ZERO_W:
        case Opcode::SET_CLASS:
        case Opcode::ADD:
        case Opcode::SUB:
        case Opcode::MUL:
        case Opcode::DIV:
        case Opcode::REM:
        case Opcode::AND:
        case Opcode::OR:
        case Opcode::XOR:
        case Opcode::SHL:
        case Opcode::SHR:
        case Opcode::NEG:
        case Opcode::EQ:
        case Opcode::NE:
        case Opcode::LT:
        case Opcode::LE:
        case Opcode::GT:
        case Opcode::GE:
        case Opcode::INC_W:
        case Opcode::DEC_W:
        case Opcode::ADD_TO_W:
        case Opcode::SUB_FROM_W:
        case Opcode::MUL_INTO_W:
        case Opcode::AND_TO_W:
        case Opcode::OR_TO_W:
        case Opcode::XOR_TO_W:
            return true;
        case Opcode::ADJUST8:
        case Opcode::ADJUST32:
            return in.a >= -64 && in.a <= 16;
        case Opcode::JZ16:
        case Opcode::JZ32:
        case Opcode::JMP16:
        case Opcode::JMP32:
            return in.target >= 0 && in.target < p.size;
        case Opcode::CALL:
            return in.a >= 0 && in.a < p.size && in.b >= 0 && in.b < p.methods.count &&
                   p.methods.frameWords[in.b] > -(1 << 20) && p.methods.frameWords[in.b] < (1 << 20);
        case Opcode::RETURN:
            return in.a == 0 && in.b >= 1 && in.b <= (1 << 20);
        default:
            return false;
    }
}


class Emitter {
public:
    // Emits the instructions that start in [from, to) of the program.
    Emitter(x86::Assembler& assembler, const CompiledCode::Program& program, TInt32 from, TInt32 to)
        : a(assembler),
          mProgram(program),
          mSize(program.size),
          mMethods(program.methods),
          mStackWords(program.stackWords),
          mStackWord(program.stackWord),
          mFrom(from),
          mTo(to),
          mStarts(size_t(to - from)) {
        for (TInt32 pc = from; pc < to; ++pc)
            if (isLeader(pc)) mStarts[size_t(pc - from)] = a.newLabel();
    }

    bool isCompiled(TInt64 pc) const {
        return pc >= 0 && pc < mSize && (mProgram.flags[size_t(pc)] & CompiledCode::kCompilable);
    }
    // A leader starts a block: code can enter there, with nothing known.
    bool isLeader(TInt64 pc) const {
        return pc >= 0 && pc < mSize && (mProgram.flags[size_t(pc)] & CompiledCode::kBlockStart);
    }
    bool inChunk(TInt64 pc) const { return pc >= mFrom && pc < mTo; }
    Label start(TInt32 pc) const { return mStarts[size_t(pc - mFrom)]; }

    void emit(const Instruction& in) {
        if (isLeader(in.pc)) {
            a.bind(start(in.pc));
            mKnown.clear();
            mDelta = 0;
        }
        mHere = in.pc;
        mHereDelta = mDelta;
        const TInt32 next = in.pc + in.length;
        const TInt64 top = mDelta;
        bool fallsThrough = true;
        switch (in.op) {
            case Opcode::NOP:
                break;
            case Opcode::PUSH_SLOT8:
                needRoom(1);
                copySlot(top + 1 + in.a, top + 1);
                mDelta += 1;
                break;
            case Opcode::DUP:
                needRoom(1);
                copySlot(top, top + 1);
                mDelta += 1;
                break;
            case Opcode::PUSH_I32:
                needRoom(1);
                a.mov(slot(top + 1), imm(in.a));
                mKnown[top + 1] = constant(in.a);
                mDelta += 1;
                break;
            case Opcode::PUSH_SLOTADDR8:
            case Opcode::PUSH_SLOTADDR32: {
                // stackWord + 4 * (T + 1 + d), wrapping in 32 bits.
                needRoom(1);
                const x86::Gp r = fresh();
                a.mov(r.r32(), kTop.r32());
                a.shl(r.r32(), 2);
                a.add(r.r32(), imm(TInt32(mStackWord + 4 * (VmWord(top) + VmWord(1) + VmWord(in.a)))));
                a.mov(slot(top + 1), r.r32());
                Known k = inRegister(r);
                // An 8-bit offset always names a slot inside the stack's allocation.
                k.isSlotAddress = in.op == Opcode::PUSH_SLOTADDR8;
                k.slot = top + 1 + in.a;
                mKnown[top + 1] = k;
                mDelta += 1;
                break;
            }
            case Opcode::PUSH_DEREF1:
                needRoom(1);
                loadThrough(top + 1 + in.a, top + 1);
                mDelta += 1;
                break;
            case Opcode::DEREF:
                loadThrough(top, top);
                break;
            case Opcode::FIELD_ADDR8:
            case Opcode::FIELD_ADDR32: {
                const Known k = knownAt(top);
                const x86::Gp r = fresh(k);
                a.emit(x86::Inst::kIdMov, r.r32(), operandOf(top, k));
                a.test(r.r32(), r.r32());
                a.jz(handBack());
                a.add(r.r32(), imm(wrapMul(4, in.a)));
                setSlot(top, r);
                break;
            }
            case Opcode::ADJUST8:
            case Opcode::ADJUST32:
                if (in.a > 0) {
                    needRoom(in.a);
                    for (TInt64 k = 1; k <= in.a; ++k) {
                        a.mov(slot(top + k), imm(0));
                        mKnown[top + k] = constant(0);
                    }
                } else if (in.a < 0) {
                    needDepth(-in.a);
                }
                mDelta += in.a;
                break;
            case Opcode::STORE_W:
            case Opcode::STORE_W2:
            case Opcode::STORE_H:
            case Opcode::STORE_B:
                needDepth(2);
                storeThrough(top - 1, top, in.op == Opcode::STORE_B ? 1 : in.op == Opcode::STORE_H ? 2 : 4);
                mDelta -= 2;
                break;
            case Opcode::STORE_ZERO_W:
            case Opcode::SET_CLASS: {
                // A word of 0, or the class number into an object's first word.
                const Known word = constant(in.op == Opcode::SET_CLASS ? in.a : 0);
                needDepth(1);
                storeThrough(top, top, 4, &word);
                mDelta -= 1;
                break;
            }
            case Opcode::ADD:
            case Opcode::SUB:
            case Opcode::MUL:
            case Opcode::AND:
            case Opcode::OR:
            case Opcode::XOR:
                needDepth(1);
                binary(in.op, top);
                mDelta -= 1;
                break;
            case Opcode::DIV:
            case Opcode::REM:
                needDepth(1);
                division(in.op == Opcode::REM, top);
                mDelta -= 1;
                break;
            case Opcode::SHL:
            case Opcode::SHR:
                needDepth(1);
                shift(in.op == Opcode::SHL, top);
                mDelta -= 1;
                break;
            case Opcode::NEG: {
                const Known k = knownAt(top);
                const x86::Gp r = fresh(k);
                a.emit(x86::Inst::kIdMov, r.r32(), operandOf(top, k));
                a.neg(r.r32());
                setSlot(top, r);
                break;
            }
            case Opcode::EQ:
            case Opcode::NE:
            case Opcode::LT:
            case Opcode::LE:
            case Opcode::GT:
            case Opcode::GE:
                needDepth(1);
                comparison(in.op, top);
                mDelta -= 1;
                break;
            case Opcode::INC_W:
            case Opcode::DEC_W:
                needDepth(1);
                updateThrough(top, Opcode::ADD, imm(in.op == Opcode::INC_W ? 1 : -1));
                mDelta -= 1;
                break;
            case Opcode::ADD_TO_W:
            case Opcode::SUB_FROM_W:
            case Opcode::MUL_INTO_W:
            case Opcode::AND_TO_W:
            case Opcode::OR_TO_W:
            case Opcode::XOR_TO_W: {
                static const struct {
                    Opcode update, operation;
                } kOperations[] = {{Opcode::ADD_TO_W, Opcode::ADD}, {Opcode::SUB_FROM_W, Opcode::SUB},
                                   {Opcode::MUL_INTO_W, Opcode::MUL}, {Opcode::AND_TO_W, Opcode::AND},
                                   {Opcode::OR_TO_W, Opcode::OR},     {Opcode::XOR_TO_W, Opcode::XOR}};
                Opcode operation = Opcode::ADD;
                for (const auto& k : kOperations)
                    if (k.update == in.op) operation = k.operation;
                needDepth(2);
                // The operand into ecx first: the update may overwrite its slot.
                a.emit(x86::Inst::kIdMov, x86::ecx, operandOf(top, knownAt(top)));
                updateThrough(top - 1, operation, x86::ecx);
                mDelta -= 2;
                break;
            }
            case Opcode::JMP16:
            case Opcode::JMP32:
                if (in.target <= in.pc) {
                    safePoint();
                    takeStep();
                }
                a.jmp(jumpTo(in.target, mDelta));
                fallsThrough = false;
                break;
            case Opcode::JZ16:
            case Opcode::JZ32:
                branch(in);
                break;
            case Opcode::CALL:
                call(in, next);
                fallsThrough = false;
                break;
            case Opcode::RETURN:
                returnTop(in.b);
                fallsThrough = false;
                break;
            default:
                break;
        }
        if (!fallsThrough) return;
        if (isCompiled(next) && !isLeader(next) && inChunk(next)) return;  // the block goes on
        flush();
        // A block start of this chunk is emitted next.
        if (!(inChunk(next) && isLeader(next))) a.jmp(codeAt(next));
    }

    // The stubs that hand an index back, and the jumps that first settle
    // the stack top.
    void epilogue() {
        // The pads first, then the ways into other chunks: they may add stubs.
        for (const auto& pad : mPads) {
            a.bind(pad.second);
            a.lea(kTop, x86::ptr(kTop, int32_t(pad.first.second)));
            a.jmp(codeAt(pad.first.first));
        }
        for (const auto& far : mFar) {
            // Through the entry table: the chunk there may have code by now.
            a.bind(far.second);
            a.mov(x86::rax, x86::qword_ptr(kEntries, int32_t(8 * far.first)));
            a.test(x86::rax, x86::rax);
            a.jz(exitAt(far.first, 0));
            a.jmp(x86::rax);
        }
        for (const auto& exit : mExits) {
            a.bind(exit.second);
            if (exit.first.second != 0) a.lea(kTop, x86::ptr(kTop, int32_t(exit.first.second)));
            a.mov(x86::eax, imm(exit.first.first));
            a.jmp(mLeave);
        }
        a.bind(mLeave);
        a.jmp(stateField(&CompiledCodeState::leave));
    }

private:
    using Place = std::pair<TInt64, TInt64>;  // code index, stack top still to add

    // The slot at `position` from the stack top register.
    x86::Mem slot(TInt64 position) const { return x86::dword_ptr(kStack, kTop, 2, int32_t(4 * position)); }

    // Where control goes for index `pc` with the stack top settled: its
    // block in this chunk, the entry table for another chunk's block (within
    // reach of a 32-bit displacement), or back to the interpreter.
    Label codeAt(TInt64 pc) {
        if (isLeader(pc) && inChunk(pc)) return start(TInt32(pc));
        if (isLeader(pc) && pc < (TInt64(1) << 28)) {
            auto it = mFar.find(pc);
            if (it == mFar.end()) it = mFar.emplace(pc, a.newLabel()).first;
            return it->second;
        }
        return exitAt(pc, 0);
    }
    // ... and with `delta` still to add to the stack top register.
    Label jumpTo(TInt64 pc, TInt64 delta) {
        if (delta == 0) return codeAt(pc);
        auto it = mPads.find(Place(pc, delta));
        if (it == mPads.end()) it = mPads.emplace(Place(pc, delta), a.newLabel()).first;
        return it->second;
    }
    Label exitAt(TInt64 pc, TInt64 delta) {
        auto it = mExits.find(Place(pc, delta));
        if (it == mExits.end()) it = mExits.emplace(Place(pc, delta), a.newLabel()).first;
        return it->second;
    }
    // Hands the current instruction back, nothing changed.
    Label handBack() { return exitAt(mHere, mHereDelta); }

    // The stack top register catches up with the code.
    void flush() {
        if (mDelta != 0) {
            a.lea(kTop, x86::ptr(kTop, int32_t(mDelta)));
            std::map<TInt64, Known> moved;
            for (auto& entry : mKnown) {
                Known k = entry.second;
                k.slot -= mDelta;
                moved[entry.first - mDelta] = k;
            }
            mKnown.swap(moved);
        }
        mDelta = 0;
    }

    // The stack top moves up by n: it must stay inside the stack.
    void needRoom(TInt64 n) {
        a.cmp(kTop, imm(mStackWords - 1 - n - mDelta));
        a.jg(handBack());
    }
    // ... or down by n.
    void needDepth(TInt64 n) {
        a.cmp(kTop, imm(n - 1 - mDelta));
        a.jl(handBack());
    }

    static Known constant(TInt32 value) {
        Known k;
        k.isConstant = true;
        k.constant = value;
        return k;
    }
    static Known inRegister(const x86::Gp& r) {
        Known k;
        k.inRegister = true;
        k.reg = r;
        return k;
    }
    Known knownAt(TInt64 position) const {
        const auto it = mKnown.find(position);
        return it == mKnown.end() ? Known{} : it->second;
    }
    // The slot's value as an operand: a constant, a register or its memory.
    asmjit::Operand operandOf(TInt64 position, const Known& k) const {
        if (k.isConstant) return imm(k.constant);
        if (k.inRegister) return k.reg.r32();
        return slot(position);
    }
    // A register for a new value, none of those the operands `keep` are in.
    x86::Gp fresh(const Known& keep = Known{}, const Known& keep2 = Known{}) {
        for (;;) {
            const x86::Gp r = kValueRegisters[mNextRegister++ % (sizeof kValueRegisters / sizeof kValueRegisters[0])];
            if ((keep.inRegister && keep.reg.id() == r.id()) || (keep2.inRegister && keep2.reg.id() == r.id()))
                continue;
            for (auto it = mKnown.begin(); it != mKnown.end();) {
                Known& k = it->second;
                if (k.inRegister && k.reg.id() == r.id()) {
                    k.inRegister = false;
                    if (!k.isConstant && !k.isSlotAddress) {
                        it = mKnown.erase(it);
                        continue;
                    }
                }
                ++it;
            }
            return r;
        }
    }
    // The slot at `position` now holds register r's value (written there).
    void setSlot(TInt64 position, const x86::Gp& r) {
        a.mov(slot(position), r.r32());
        mKnown[position] = inRegister(r);
    }

    // Pushes a copy of slot `from` into slot `to`.
    void copySlot(TInt64 from, TInt64 to) {
        Known k = knownAt(from);
        if (!k.usable()) {
            const x86::Gp r = fresh();
            k = knownAt(from);  // fresh() may have dropped what was known
            a.mov(r.r32(), slot(from));
            k.inRegister = true;
            k.reg = r;
            mKnown[from] = k;
        }
        a.emit(x86::Inst::kIdMov, slot(to), operandOf(from, k));
        mKnown[to] = k;
    }

    // The word address in eax (zero-extended into rax) holds `bytes` bytes
    // inside the data window; afterwards [kMemory + rax] is the access.
    void checkAddress(int bytes) {
        a.mov(x86::rdx, x86::rax);
        a.sub(x86::rdx, kDataStart);
        a.cmp(x86::rdx, stateField(bytes == 1   ? &CompiledCodeState::limit1
                                   : bytes == 2 ? &CompiledCodeState::limit2
                                                : &CompiledCodeState::limit4));
        a.ja(handBack());
    }
    // Slot `to` gets the word at the address in slot `from`.
    void loadThrough(TInt64 from, TInt64 to) {
        const Known address = knownAt(from);
        if (address.isSlotAddress) {
            // A slot of the stack: no check, and maybe known already.
            const TInt64 target = address.slot;
            copySlot(target, to);
            return;
        }
        a.emit(x86::Inst::kIdMov, x86::eax, operandOf(from, address));
        checkAddress(4);
        const x86::Gp r = fresh();
        a.mov(r.r32(), x86::dword_ptr(kMemory, x86::rax));
        setSlot(to, r);
    }
    // Stores slot `value` (or the constant `fixed`) through the address in
    // slot `address`, `bytes` wide.
    void storeThrough(TInt64 address, TInt64 value, int bytes, const Known* fixed = nullptr) {
        const Known to = knownAt(address);
        const Known v = fixed ? *fixed : knownAt(value);
        if (to.isSlotAddress) {
            const TInt64 target = to.slot;
            if (bytes == 4) {
                if (v.usable()) {
                    a.emit(x86::Inst::kIdMov, slot(target), operandOf(value, v));
                } else {
                    a.mov(x86::ecx, slot(value));
                    a.mov(slot(target), x86::ecx);
                }
                if (v.usable() || v.isSlotAddress) {
                    Known copy = v;
                    if (!v.usable()) copy.inRegister = false;
                    mKnown[target] = copy;
                } else {
                    mKnown.erase(target);
                }
                return;
            }
            a.emit(x86::Inst::kIdMov, x86::ecx, operandOf(value, v));
            if (bytes == 2) a.mov(x86::word_ptr(kStack, kTop, 2, int32_t(4 * target)), x86::cx);
            if (bytes == 1) a.mov(x86::byte_ptr(kStack, kTop, 2, int32_t(4 * target)), x86::cl);
            mKnown.erase(target);
            return;
        }
        a.emit(x86::Inst::kIdMov, x86::eax, operandOf(address, to));
        checkAddress(bytes);
        a.emit(x86::Inst::kIdMov, x86::ecx, operandOf(value, v));
        if (bytes == 4) a.mov(x86::dword_ptr(kMemory, x86::rax), x86::ecx);
        if (bytes == 2) a.mov(x86::word_ptr(kMemory, x86::rax), x86::cx);
        if (bytes == 1) a.mov(x86::byte_ptr(kMemory, x86::rax), x86::cl);
        // It may have been a slot of the stack.
        mKnown.clear();
    }
    // The word at the address in slot `address` becomes itself op `operand`
    // (not in eax or rdx).
    void updateThrough(TInt64 address, Opcode op, const asmjit::Operand& operand) {
        const Known to = knownAt(address);
        if (to.isSlotAddress) {
            const TInt64 target = to.slot;
            const Known old = knownAt(target);
            const x86::Gp r = fresh(old);
            a.emit(x86::Inst::kIdMov, r.r32(), operandOf(target, old));
            arithmetic(op, r, operand);
            setSlot(target, r);
            return;
        }
        a.emit(x86::Inst::kIdMov, x86::eax, operandOf(address, to));
        checkAddress(4);
        a.mov(x86::edx, x86::dword_ptr(kMemory, x86::rax));
        arithmetic(op, x86::rdx, operand);
        a.mov(x86::dword_ptr(kMemory, x86::rax), x86::edx);
        mKnown.clear();
    }

    // Takes a safe point's step: when the interpreter's check is due, the
    // instruction is handed back for it.
    void safePoint() {
        a.cmp(stateField(&CompiledCodeState::credit), imm(0));
        a.jle(handBack());
    }
    void takeStep() { a.dec(stateField(&CompiledCodeState::credit)); }

    void arithmetic(Opcode op, const x86::Gp& into, const asmjit::Operand& operand) {
        const x86::Gp r = into.r32();
        switch (op) {
            case Opcode::ADD:
                a.emit(x86::Inst::kIdAdd, r, operand);
                break;
            case Opcode::SUB:
                a.emit(x86::Inst::kIdSub, r, operand);
                break;
            case Opcode::MUL:
                if (operand.isImm())
                    a.emit(x86::Inst::kIdImul, r, r, operand);
                else
                    a.emit(x86::Inst::kIdImul, r, operand);
                break;
            case Opcode::AND:
                a.emit(x86::Inst::kIdAnd, r, operand);
                break;
            case Opcode::OR:
                a.emit(x86::Inst::kIdOr, r, operand);
                break;
            default:
                a.emit(x86::Inst::kIdXor, r, operand);
                break;
        }
    }

    static TInt32 fold(Opcode op, TInt32 x, TInt32 y) {
        switch (op) {
            case Opcode::ADD:
                return wrapAdd(x, y);
            case Opcode::SUB:
                return wrapSub(x, y);
            case Opcode::MUL:
                return wrapMul(x, y);
            case Opcode::AND:
                return x & y;
            case Opcode::OR:
                return x | y;
            default:
                return x ^ y;
        }
    }

    // Slot top - 1 becomes itself op slot top.
    void binary(Opcode op, TInt64 top) {
        const Known left = knownAt(top - 1);
        const Known right = knownAt(top);
        if (left.isConstant && right.isConstant) {
            const TInt32 value = fold(op, left.constant, right.constant);
            a.mov(slot(top - 1), imm(value));
            mKnown[top - 1] = constant(value);
            return;
        }
        const x86::Gp r = fresh(left, right);
        a.emit(x86::Inst::kIdMov, r.r32(), operandOf(top - 1, left));
        arithmetic(op, r, operandOf(top, right));
        setSlot(top - 1, r);
    }

    // -1 for true, 0 for false.
    void comparison(Opcode op, TInt64 top) {
        const Known left = knownAt(top - 1);
        const Known right = knownAt(top);
        const x86::Gp r = fresh(left, right);
        a.emit(x86::Inst::kIdMov, x86::eax, operandOf(top - 1, left));
        a.emit(x86::Inst::kIdCmp, x86::eax, operandOf(top, right));
        switch (op) {
            case Opcode::EQ:
                a.sete(r.r8());
                break;
            case Opcode::NE:
                a.setne(r.r8());
                break;
            case Opcode::LT:
                a.setl(r.r8());
                break;
            case Opcode::LE:
                a.setle(r.r8());
                break;
            case Opcode::GT:
                a.setg(r.r8());
                break;
            default:
                a.setge(r.r8());
                break;
        }
        a.movzx(r.r32(), r.r8());
        a.neg(r.r32());
        setSlot(top - 1, r);
    }

    // A divisor of 0 is the interpreter's error; -1 is done apart, as
    // the host's division of the smallest word by it faults.
    void division(bool remainder, TInt64 top) {
        const Known left = knownAt(top - 1);
        const Known right = knownAt(top);
        const x86::Gp r = fresh(left, right);
        Label plain = a.newLabel();
        Label done = a.newLabel();
        if (right.isConstant && right.constant == 0) {
            a.jmp(handBack());
            return;
        }
        if (!right.isConstant) {
            a.emit(x86::Inst::kIdMov, x86::ecx, operandOf(top, right));
            a.test(x86::ecx, x86::ecx);
            a.jz(handBack());
            a.cmp(x86::ecx, imm(-1));
            a.jne(plain);
        }
        if (!right.isConstant || right.constant == -1) {
            a.emit(x86::Inst::kIdMov, r.r32(), operandOf(top - 1, left));
            if (remainder)
                a.xor_(r.r32(), r.r32());
            else
                a.neg(r.r32());
            a.jmp(done);
        }
        a.bind(plain);
        if (!right.isConstant || right.constant != -1) {
            if (right.isConstant) a.mov(x86::ecx, imm(right.constant));
            a.emit(x86::Inst::kIdMov, x86::eax, operandOf(top - 1, left));
            a.cdq(x86::edx, x86::eax);
            a.idiv(x86::edx, x86::eax, x86::ecx);
            a.mov(r.r32(), remainder ? x86::edx : x86::eax);
        }
        a.bind(done);
        setSlot(top - 1, r);
    }

    // Counts 0..31 here; the interpreter does the others.
    void shift(bool left, TInt64 top) {
        const Known value = knownAt(top - 1);
        const Known count = knownAt(top);
        if (count.isConstant && (count.constant < 0 || count.constant > 31)) {
            a.jmp(handBack());
            return;
        }
        const x86::Gp r = fresh(value, count);
        if (!count.isConstant) {
            a.emit(x86::Inst::kIdMov, x86::ecx, operandOf(top, count));
            a.cmp(x86::ecx, imm(31));
            a.ja(handBack());
        }
        a.emit(x86::Inst::kIdMov, r.r32(), operandOf(top - 1, value));
        if (count.isConstant) {
            if (left)
                a.shl(r.r32(), imm(count.constant));
            else
                a.sar(r.r32(), imm(count.constant));
        } else {
            if (left)
                a.shl(r.r32(), x86::cl);
            else
                a.sar(r.r32(), x86::cl);
        }
        setSlot(top - 1, r);
    }

    // Pops the word on top and jumps when it is 0; a backward jump is a
    // safe point.
    void branch(const Instruction& in) {
        const TInt64 top = mDelta;
        needDepth(1);
        const Known k = knownAt(top);
        if (k.isConstant) {
            if (k.constant == 0) {
                if (in.target <= in.pc) {
                    safePoint();
                    takeStep();
                }
                a.jmp(jumpTo(in.target, mDelta - 1));
            }
            mDelta -= 1;
            return;
        }
        a.emit(x86::Inst::kIdCmp, operandOf(top, k), imm(0));
        if (in.target > in.pc) {
            a.je(jumpTo(in.target, mDelta - 1));
            mDelta -= 1;
            return;
        }
        Label notTaken = a.newLabel();
        a.jne(notTaken);
        safePoint();
        takeStep();
        a.jmp(jumpTo(in.target, mDelta - 1));
        a.bind(notTaken);
        mDelta -= 1;
    }

    // A call of a known method: the return address pushed, a call record
    // (the method and its frame's first slot) added, a safe point.
    void call(const Instruction& in, TInt32 next) {
        const TInt64 top = mDelta;
        safePoint();
        needRoom(1);
        a.mov(x86::rax, stateField(&CompiledCodeState::callTop));
        a.mov(x86::rcx, x86::qword_ptr(x86::rax));
        a.mov(x86::rdx, stateField(&CompiledCodeState::callEnd));
        a.cmp(x86::rcx, x86::qword_ptr(x86::rdx));
        a.je(handBack());  // full: the interpreter grows it or fails
        a.mov(slot(top + 1), imm(next));
        a.mov(x86::dword_ptr(x86::rcx, offsetof(CallStack::Record, method)), imm(in.b));
        a.lea(x86::edx, x86::ptr(kTop, int32_t(top + 1 - mMethods.frameWords[in.b])));
        a.mov(x86::dword_ptr(x86::rcx, offsetof(CallStack::Record, frame)), x86::edx);
        a.add(x86::rcx, imm(sizeof(CallStack::Record)));
        a.mov(x86::qword_ptr(x86::rax), x86::rcx);
        takeStep();
        a.jmp(jumpTo(in.a, top + 1));
    }

    // RETURN 0 n: the address on top, n slots dropped, the newest call
    // record popped, a safe point. A return to the host, to an address
    // outside the code or without a call record is the interpreter's.
    void returnTop(TInt32 drop) {
        const TInt64 top = mDelta;
        safePoint();
        needDepth(drop);
        a.mov(x86::rax, stateField(&CompiledCodeState::callTop));
        a.mov(x86::rcx, x86::qword_ptr(x86::rax));
        a.mov(x86::rdx, stateField(&CompiledCodeState::callData));
        a.cmp(x86::rcx, x86::qword_ptr(x86::rdx));
        a.je(handBack());
        a.emit(x86::Inst::kIdMov, x86::edx, operandOf(top, knownAt(top)));
        a.cmp(x86::edx, imm(mSize));
        a.jae(handBack());
        a.sub(x86::rcx, imm(sizeof(CallStack::Record)));
        a.mov(x86::qword_ptr(x86::rax), x86::rcx);
        a.lea(kTop, x86::ptr(kTop, int32_t(top - drop)));
        takeStep();
        a.mov(x86::eax, x86::edx);
        a.mov(x86::rcx, x86::qword_ptr(kEntries, x86::rax, 3));
        a.test(x86::rcx, x86::rcx);
        a.jz(mLeave);  // no code there: eax is the index
        a.jmp(x86::rcx);
    }

    x86::Assembler& a;
    const CompiledCode::Program& mProgram;
    TInt32 mSize;
    CompiledCode::Methods mMethods;
    TInt32 mStackWords;
    VmWord mStackWord;
    TInt32 mFrom, mTo;           // the chunk
    std::vector<Label> mStarts;  // valid for the chunk's leaders
    std::map<Place, Label> mExits;
    std::map<Place, Label> mPads;
    std::map<TInt64, Label> mFar;
    Label mLeave = a.newLabel();
    // While emitting: the stack top less the register, what is known of the
    // slots, and the instruction being emitted with its stack top.
    TInt64 mDelta = 0;
    std::map<TInt64, Known> mKnown;
    unsigned mNextRegister = 0;
    TInt32 mHere = 0;
    TInt64 mHereDelta = 0;
};

// The way in and out: TInt64 enter(CompiledCodeState* state, const void* start)
// sets the registers up and jumps to `start`; the code leaving jumps to the
// second label with the code index handed back in eax.
void emitTrampoline(x86::Assembler& a, Label leave) {
    for (const x86::Gp& r : {x86::rbx, x86::rbp, x86::r12, x86::r13, x86::r14, x86::r15}) a.push(r);
    a.mov(kState, x86::rdi);
    a.mov(kStack, stateField(&CompiledCodeState::stack));
    a.mov(kTop, stateField(&CompiledCodeState::top));
    a.mov(kMemory, stateField(&CompiledCodeState::memoryBase));
    a.mov(kDataStart, stateField(&CompiledCodeState::dataStart));
    a.mov(kEntries, stateField(&CompiledCodeState::entries));
    a.jmp(x86::rsi);
    a.bind(leave);
    a.mov(stateField(&CompiledCodeState::top), kTop);
    for (const x86::Gp& r : {x86::r15, x86::r14, x86::r13, x86::r12, x86::rbp, x86::rbx}) a.pop(r);
    a.ret();
}

}  // namespace

CompiledCode::CompiledCode() : mRuntime(new Runtime) {}

CompiledCode::~CompiledCode() {
    clear();
    if (mRuntime->trampoline) mRuntime->jit.release(mRuntime->trampoline);
}

bool CompiledCode::available() {
    return true;
}

void CompiledCode::setTuning(const Tuning& tuning) {
    mTuning.arrivals = std::max(1, tuning.arrivals);
    mTuning.chunkBytes = std::max(1, tuning.chunkBytes);
    mTuning.minimumRun = std::max(1, tuning.minimumRun);
}

void CompiledCode::clear() {
    for (void* chunk : mRuntime->chunks) mRuntime->jit.release(chunk);
    mRuntime->chunks.clear();
    mProgram = Program{};
    mHeat.clear();
    mChunkState.clear();
    mChunksCompiled = 0;
    mEntries.clear();
}

bool CompiledCode::prepare(const TUint8* code, TInt32 size, const Methods& methods, TInt32 stackWords,
                           VmWord stackWord) {
    clear();
    if (size <= 0 || !makeTrampoline()) return false;
    mProgram.code = code;
    mProgram.size = size;
    mProgram.methods = methods;
    mProgram.stackWords = stackWords;
    mProgram.stackWord = stackWord;
    std::vector<TUint8>& flags = mProgram.flags;
    flags.assign(size_t(size), 0);

    // The instructions one after another from the start; one that runs past
    // the end of the code is left to the interpreter. Blocks may start where
    // execution does not run on from compiled code, where jumps and calls
    // lead, where calls return and where each chunk begins.
    std::vector<TInt64> candidates;  // where blocks may start
    std::vector<TInt32> continued;   // the first of a chunk, run into from the chunk before
    bool previousFallsInto = false;
    TInt32 previous = -1;
    for (TInt32 pc = 0; pc < size;) {
        const Instruction in = readInstruction(code, pc);
        if (TInt64(pc) + in.length > size) break;
        const bool compiled = compilable(in, mProgram);
        const bool newChunk = previous < 0 || pc / mTuning.chunkBytes != previous / mTuning.chunkBytes;
        if (compiled) {
            flags[size_t(pc)] |= kCompilable;
            if (!previousFallsInto) candidates.push_back(pc);
            if (previousFallsInto && newChunk) continued.push_back(pc);
        }
        if (isJump(in.op)) candidates.push_back(in.target);
        if (in.op == Opcode::CALL) candidates.push_back(in.a);
        const bool call = in.op == Opcode::CALL || in.op == Opcode::VCALL;
        if (call) candidates.push_back(pc + in.length);
        previousFallsInto = compiled && runsOn(in.op);
        previous = pc;
        pc += in.length;
    }
    // A block is worth entering only when it runs a few instructions before
    // the next one without a template (entering and leaving cost about as
    // much as interpreting a handful), or when code runs into it from the
    // chunk before. Counted along the code and its unconditional jumps; a
    // call or a return counts as enough, as code is usually compiled there.
    const auto worthEntering = [&](TInt64 pc) {
        for (TInt32 steps = 0; steps < mTuning.minimumRun; ++steps) {
            if (pc < 0 || pc >= size || !(flags[size_t(pc)] & kCompilable)) return false;
            const Instruction in = readInstruction(code, TInt32(pc));
            if (in.op == Opcode::CALL || in.op == Opcode::RETURN) return true;
            pc = (in.op == Opcode::JMP16 || in.op == Opcode::JMP32) ? in.target : pc + in.length;
        }
        return true;
    };
    for (TInt32 pc : continued) flags[size_t(pc)] |= kBlockStart;
    bool any = !continued.empty();
    for (TInt64 pc : candidates) {
        if (pc < 0 || pc >= size || !(flags[size_t(pc)] & kCompilable) || !worthEntering(pc)) continue;
        flags[size_t(pc)] |= kBlockStart;
        any = true;
    }
    if (!any) return false;
    mEntries.assign(size_t(size), nullptr);
    const size_t chunks = size_t(size - 1) / size_t(mTuning.chunkBytes) + 1;
    mHeat.assign(chunks, 0);
    mChunkState.assign(chunks, kCold);
    return true;
}

bool CompiledCode::arrive(TInt64 pc) {
    if (!isBlockStart(pc)) return false;
    const size_t chunk = size_t(pc / mTuning.chunkBytes);
    if (mChunkState[chunk] == kCold && ++mHeat[chunk] >= TUint32(mTuning.arrivals)) {
        // Out of memory while compiling leaves the chunk to the interpreter.
        bool compiled = false;
        try {
            compiled = compileChunk(TInt32(chunk));
        } catch (const std::bad_alloc&) {
        }
        mChunkState[chunk] = compiled ? kReady : kFailed;
    }
    return mChunkState[chunk] == kReady;
}

bool CompiledCode::makeTrampoline() {
    if (mRuntime->trampoline) return true;
    asmjit::CodeHolder holder;
    holder.init(mRuntime->jit.environment());
    FailureFlag failure;
    holder.setErrorHandler(&failure);
    x86::Assembler assembler(&holder);
    const Label leave = assembler.newLabel();
    emitTrampoline(assembler, leave);
    void* function = nullptr;
    if (failure.failed || mRuntime->jit.add(&function, &holder) != asmjit::kErrorOk) return false;
    mRuntime->trampoline = function;
    mEnter = reinterpret_cast<Enter>(function);
    mLeave = static_cast<const char*>(function) + holder.labelOffsetFromBase(leave);
    return true;
}

bool CompiledCode::compileChunk(TInt32 chunk) {
    const TInt32 from = chunk * mTuning.chunkBytes;
    const TInt32 to = TInt32(std::min<TInt64>(TInt64(from) + mTuning.chunkBytes, mProgram.size));
    asmjit::CodeHolder holder;
    holder.init(mRuntime->jit.environment());
    FailureFlag failure;
    holder.setErrorHandler(&failure);
    x86::Assembler assembler(&holder);
    Emitter emitter(assembler, mProgram, from, to);
    // Each block from its start while execution runs on; what no block
    // reaches is left out.
    std::vector<TInt32> leaders;
    TInt64 runsInto = -1;
    for (TInt32 pc = from; pc < to; ++pc) {
        if (!(mProgram.flags[size_t(pc)] & kCompilable)) continue;
        if (!emitter.isLeader(pc) && pc != runsInto) continue;
        const Instruction in = readInstruction(mProgram.code, pc);
        emitter.emit(in);
        if (emitter.isLeader(pc)) leaders.push_back(pc);
        runsInto = runsOn(in.op) ? pc + in.length : -1;
    }
    emitter.epilogue();
    void* function = nullptr;
    if (failure.failed || mRuntime->jit.add(&function, &holder) != asmjit::kErrorOk) return false;
    mRuntime->chunks.push_back(function);
    for (TInt32 pc : leaders)
        mEntries[size_t(pc)] = static_cast<const char*>(function) + holder.labelOffsetFromBase(emitter.start(pc));
    ++mChunksCompiled;
    return true;
}

#else  // no compiler on this host: everything is interpreted

struct CompiledCode::Runtime {};

CompiledCode::CompiledCode() = default;
CompiledCode::~CompiledCode() = default;

bool CompiledCode::available() {
    return false;
}

void CompiledCode::setTuning(const Tuning& tuning) {
    mTuning = tuning;
}

void CompiledCode::clear() {
    mEntries.clear();
}

bool CompiledCode::prepare(const TUint8*, TInt32, const Methods&, TInt32, VmWord) {
    return false;
}

bool CompiledCode::arrive(TInt64) {
    return false;
}

#endif
