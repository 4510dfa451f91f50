#pragma once
// A real machine's operand stack prepared for calling native families
// directly: arguments are pushed as bytecode pushes them, the family runs, and
// what it left on the stack or in the heap is read back. Variables, strings
// and arrays are made in the machine's heap as bytecode would see them.
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "InterpreterTestSupport.h"
#include "MersenneTwister.h"
#include "NativeArguments.h"
#include "NativeDispatch.h"
#include "OVector.h"

using Slots = std::vector<TInt32>;

// A family as a test calls it: the state and the index.
using NativeFamilyCall = std::function<TInt32(VMState*, TInt32)>;

// The natives of `group` through the dispatcher; `random` serves the Math group.
inline NativeFamilyCall groupCall(NativeGroup group, MersenneTwister* random = nullptr) {
    return [group, random](VMState* state, TInt32 index) {
        NativeContext context;
        context.state = state;
        context.random = random;
        return NativeDispatcher::call(context, TInt32(group), index);
    };
}

class NativeStack {
public:
    TestMachine vm;

    NativeStack() { clear(); }

    VMState& state() { return vm.state(); }
    VMHeap& heap() { return vm.heap(); }
    TInt32 top() { return state().stackTop; }
    TInt32 slot(TInt32 i) { return state().stack[i]; }
    void clear() { state().stackTop = -1; }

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
    void call(NativeGroup group, TInt32 index) { call(groupCall(group), index); }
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

    // A string value as bytecode holds one: a pointer cell referring to a new string object.
    TInt32 newString(const std::string& utf8) {
        return heap().allocateString(OString::fromQString(QString::fromUtf8(utf8.data(), int(utf8.size())))).cell;
    }
    // A pointer cell holding `word`; an empty one is the target of a constructor.
    TInt32 newCell(TInt32 word = 0) {
        const TInt32 cell = heap().allocateWords(1, GC_CODE_POINTER_CELL);
        HeapEntry::ofReference(cell)->words()[0] = word;
        return cell;
    }
    static TInt32 cellWord(TInt32 cell) { return HeapEntry::ofReference(cell)->words()[0]; }

    OString& stringIn(TInt32 cell) { return *heap().object<OString>(cellWord(cell), GC_CODE_STRING); }
    std::string text(TInt32 cell) { return stringIn(cell).toUtf8String(); }

    // The contents of a new array that a native returned (its reference itself).
    std::vector<std::string> stringsInArray(TInt32 array) {
        std::vector<std::string> result;
        for (const auto& element : heap().object<OIntVector>(array, GC_CODE_NATIVE)->elements())
            result.push_back(text(element.values[0]));
        return result;
    }
    std::vector<TUint8> bytesInArray(TInt32 array) {
        std::vector<TUint8> result;
        for (const auto& element : heap().object<OByteVector>(array, GC_CODE_NATIVE)->elements())
            result.push_back(TUint8(element.values[0]));
        return result;
    }
    // A byte array argument: a pointer cell holding a new byte array.
    TInt32 newBytes(const std::vector<TUint8>& bytes) {
        return newCell(NativeArrays::newByteArray(heap(), bytes.data(), TInt32(bytes.size())));
    }
};

// ---- Tables of calls whose arguments and results are plain slots.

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
