#pragma once
// Calling native families directly on the operand stack of a real machine:
// push the arguments, call, read back the slots. Variables, strings and arrays
// are made in the machine's heap as bytecode would see them.
#include <functional>
#include <string>
#include <vector>

#include "InterpreterTestSupport.h"
#include "NativeArguments.h"
#include "OVector.h"

using Slots = std::vector<TInt32>;

class NativeStack {
public:
    NativeStack() { state().stackTop = -1; }

    VMState& state() { return vm.state(); }
    VMHeap& heap() { return vm.heap(); }

    NativeStack& push(TInt32 word) {
        state().stack[++state().stackTop] = word;
        return *this;
    }
    NativeStack& push(const Slots& words) {
        for (TInt32 w : words) push(w);
        return *this;
    }
    NativeStack& pushWide(TInt64 value) {
        push(TInt32(TUint32(TUint64(value))));
        return push(TInt32(TUint32(TUint64(value) >> 32)));
    }
    NativeStack& pushDouble(double value) { return pushWide(NativeArguments::bitCast<TInt64>(value)); }
    NativeStack& pushFloat(float value) { return push(NativeArguments::bitCast<TInt32>(value)); }

    // Calls a family; its returned top must be the state's top.
    template <typename Family>
    void call(Family family, TInt32 index) {
        const TInt32 top = family(&state(), index);
        EXPECT_EQ(top, state().stackTop);
    }
    void callArray(TInt32 (*family)(VMState*, TInt32, bool), TInt32 index, bool primitive) {
        const TInt32 top = family(&state(), index, primitive);
        EXPECT_EQ(top, state().stackTop);
    }

    // Every slot from 0 to the top.
    Slots slots() { return Slots(state().stack, state().stack + state().stackTop + 1); }
    TInt32 topWord() { return state().stack[state().stackTop]; }
    TInt64 topWide() {
        const TInt32* s = state().stack + state().stackTop - 1;
        return TInt64((TUint64(TUint32(s[1])) << 32) | TUint32(s[0]));
    }
    double topDouble() { return NativeArguments::bitCast<double>(topWide()); }
    float topFloat() { return NativeArguments::bitCast<float>(topWord()); }

    // A variable of plain words in the heap (a box or a value variable).
    TInt32 variable(const Slots& words) {
        const TInt32 reference = heap().allocateWords(TInt32(words.size()), GC_CODE_WORDS);
        for (size_t i = 0; i < words.size(); ++i) HeapEntry::ofReference(reference)->words()[i] = words[i];
        return reference;
    }
    TInt32 wideVariable(TInt64 value) { return variable({TInt32(TUint32(TUint64(value))), TInt32(value >> 32)}); }
    Slots words(TInt32 reference, size_t n) {
        const TInt32* w = HeapEntry::ofReference(reference)->words();
        return Slots(w, w + n);
    }
    TInt64 wideAt(TInt32 reference) { return loadVariable<TInt64>(reference); }

    // A string as bytecode holds it: the reference of its pointer cell.
    TInt32 string(const char* text) { return heap().allocateString(OString(text)).cell; }
    std::string text(TInt32 cell) {
        return heap().object<OString>(loadVariable<TInt32>(cell), GC_CODE_STRING)->toUtf8String();
    }

    TestMachine vm;
};

// ---- Tables of calls whose arguments and results are plain slots.

using NativeFamilyCall = std::function<TInt32(VMState*, TInt32)>;

struct SlotCase {
    TInt32 index;
    Slots in;
    Slots out;         // every slot afterwards
    TInt32 error = 0;  // the code, when the call fails
};

inline std::string describe(const SlotCase& c) {
    std::string text = "index " + std::to_string(c.index) + " (";
    for (TInt32 w : c.in) text += " " + std::to_string(w);
    return text + " )";
}

inline void expectSlots(const NativeFamilyCall& family, const std::vector<SlotCase>& cases) {
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(describe(c));
        NativeStack s;
        s.push(c.in);
        if (c.error) {
            EXPECT_RUNTIME_ERROR(family(&s.state(), c.index), c.error);
            continue;
        }
        s.call(family, c.index);
        EXPECT_EQ(s.slots(), c.out);
    }
}

// Slot helpers: two slots of a 64-bit value, and runs of slots joined.
inline Slots wideSlots(TInt64 value) {
    return {TInt32(TUint32(TUint64(value))), TInt32(TUint32(TUint64(value) >> 32))};
}
inline Slots operator+(Slots a, const Slots& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
