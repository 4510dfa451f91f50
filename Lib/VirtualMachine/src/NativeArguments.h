#pragma once
// The argument slots of one native call and the ways a native leaves its
// result. Arguments lie on the operand stack in call order, the last on top; a
// native reads them in place, writes its result over the first argument's
// slot(s) and lowers the stack top so that exactly the result remains.
//
// Variables that natives read or write through a reference (fixed, double and
// float variables, long boxes, colours and geometry values, the cells that
// hold strings and arrays) are VM memory: every access goes through the
// checked conversions of VmMemory, a null reference throws code 1
// "NULL pointer", and values are copied bytewise, since bytecode may hand out
// addresses with any alignment.
#include <cstring>

#include "ErrorHandling.h"
#include "Heap.h"
#include "OString.h"
#include "Types.h"
#include "VMState.h"
#include "VmMemory.h"

// Throws code 10 with the family's prefix and the index: "Vector: 30".
[[noreturn]] void throwUnknownNativeIndex(const char* prefix, TInt32 index);
// Throws code 1 "NULL pointer".
[[noreturn]] void throwNullPointer();

// The value of type T stored at a reference. T is a run of VM words.
template <typename T>
T loadVariable(TInt32 reference) {
    if (reference == 0) throwNullPointer();
    T value;
    std::memcpy(&value, VmMemory::readable<char>(VmWord(reference), sizeof(T)), sizeof(T));
    return value;
}
template <typename T>
void storeVariable(TInt32 reference, const T& value) {
    if (reference == 0) throwNullPointer();
    std::memcpy(VmMemory::writable<char>(VmWord(reference), sizeof(T)), &value, sizeof(T));
}
// Checks that a reference may receive a T, before a native creates what it
// will store there.
template <typename T>
void checkVariable(TInt32 reference) {
    if (reference == 0) throwNullPointer();
    VmMemory::writable<char>(VmWord(reference), sizeof(T));
}

class NativeArguments {
public:
    // The `slots` topmost slots are the arguments; slot 0 is the lowest.
    NativeArguments(VMState* state, TInt32 slots) : mState(state), mBase(state->stackTop - slots + 1) {}

    VMHeap& heap() const { return *mState->heap; }

    TInt32& operator[](TInt32 slot) const { return mState->stack[mBase + slot]; }
    // A 64-bit value (fixed, double) in two slots, the low word first.
    TInt64 wide(TInt32 slot) const {
        return TInt64((TUint64(TUint32((*this)[slot + 1])) << 32) | TUint32((*this)[slot]));
    }
    double real(TInt32 slot) const { return bitCast<double>(wide(slot)); }
    float single(TInt32 slot) const { return bitCast<float>((*this)[slot]); }

    // The variable that the reference in a slot designates.
    template <typename T>
    T load(TInt32 slot) const {
        return loadVariable<T>((*this)[slot]);
    }
    template <typename T>
    void store(TInt32 slot, const T& value) const {
        storeVariable<T>((*this)[slot], value);
    }
    // The string whose cell the slot refers to.
    OString& string(TInt32 slot) const;

    // ---- Results; each returns the new stack top.
    TInt32 none() const { return setTop(mBase - 1); }
    // The first n slots, already written, are the result.
    TInt32 resultSlots(TInt32 n) const { return setTop(mBase + n - 1); }
    TInt32 resultWord(TInt32 word) const {
        (*this)[0] = word;
        return setTop(mBase);
    }
    // Truth values of natives are 1 and 0.
    TInt32 resultBool(bool truth) const { return resultWord(truth ? 1 : 0); }
    TInt32 resultWide(TInt64 value) const {
        (*this)[0] = TInt32(TUint32(TUint64(value)));
        (*this)[1] = TInt32(TUint32(TUint64(value) >> 32));
        return setTop(mBase + 1);
    }
    TInt32 resultDouble(double value) const { return resultWide(bitCast<TInt64>(value)); }
    TInt32 resultFloat(float value) const { return resultWord(bitCast<TInt32>(value)); }
    // A new string: the reference of a new pointer cell holding it.
    TInt32 resultString(const OString& text) const { return resultWord(heap().allocateString(text).cell); }

    template <typename To, typename From>
    static To bitCast(From from) {
        static_assert(sizeof(To) == sizeof(From), "same size");
        To to;
        std::memcpy(&to, &from, sizeof(To));
        return to;
    }

private:
    TInt32 setTop(TInt32 top) const { return mState->stackTop = top; }

    VMState* mState;
    TInt32 mBase;  // stack index of the first argument slot
};
