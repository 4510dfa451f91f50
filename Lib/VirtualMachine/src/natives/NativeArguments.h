#pragma once
// The arguments of one native call and the ways a native leaves its result,
// shared by every native family.
//
// Arguments lie on top of the operand stack in call order, the last one
// topmost. A native reads them in place, writes its result over the first
// argument's slot(s) and only then lowers the stack top so that exactly the
// result remains: a failure leaves the stack as it was.
//
// What bytecode hands in is checked before it is used:
//  - a string argument is a string value: a live pointer cell (heap type 14)
//    whose word designates a string object;
//  - any other object argument (an array, a date-time, a hash object, ...) is
//    a reference to a word that bytecode may address (a pointer cell, the
//    first word of an array variable) and that holds the object's reference;
//  - a variable (fixed, double and float variables, long boxes, colours and
//    geometry values, the target that receives a new object) is VM memory,
//    copied bytewise, since bytecode may hand out addresses with any alignment.
// A null reference, or a null in the word it refers to, throws code 1
// "NULL pointer"; a word outside VM memory, an entry that is not live or an
// object of another type throws code 11.
#include <cstring>
#include <utility>

#include "ErrorHandling.h"
#include "Heap.h"
#include "NativeContext.h"
#include "NativeGroups.h"
#include "OString.h"
#include "OVector.h"
#include "Types.h"
#include "VMState.h"
#include "Vec.h"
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
    // The `count` topmost slots are the arguments; a stack holding fewer
    // throws code 11 "operand stack underflow".
    NativeArguments(const NativeContext& context, TInt32 count);
    // A call on a bare machine: only the state.
    NativeArguments(VMState* state, TInt32 count);

    TInt32 count() const { return mCount; }
    VMHeap& heap() const { return *mState->heap; }
    VMState& state() const { return *mState; }

    // The context's parts; one the call does not have throws code 13.
    FrameworkServices& services() const;
    MersenneTwister& random() const;
    ClientVM& client() const;

    // ---- The argument cursor: the arguments in order, first to last.
    TInt32 consumed() const { return mNext; }
    TInt32 integer() { return (*this)[mNext++]; }
    TUint16 character() { return character(mNext++); }
    // A case flag: non-zero compares exactly.
    bool exact() { return (*this)[mNext++] != 0; }
    OString& string() { return string(mNext++); }
    OString* optionalString() { return optionalString(mNext++); }
    // A string, or a character held in a string of its own.
    OString text(bool isCharacter) {
        if (!isCharacter) return string();
        const TUint16 unit = character();
        return OString(&unit, 1);
    }
    TInt64 wide() {
        mNext += 2;
        return wide(mNext - 2);
    }
    double real() {
        mNext += 2;
        return real(mNext - 2);
    }
    float single() { return single(mNext++); }
    // A run of words taken from the argument slots.
    template <typename T>
    T value() {
        mNext += TInt32(sizeof(T) / 4);
        return value<T>(mNext - TInt32(sizeof(T) / 4));
    }
    // The variable the next argument refers to.
    template <typename T>
    T load() {
        return load<T>(mNext++);
    }
    // The reference the next argument designates, and its object.
    TInt32 objectReference() { return objectReference(mNext++); }
    template <class T>
    T& object(TInt32 heapType) {
        return object<T>(mNext++, heapType);
    }
    // A range argument (start, count); a negative start throws code 5 at once.
    struct Range {
        TInt32 start;
        TInt32 count;
    };
    Range range() {
        const Range r{(*this)[mNext], (*this)[mNext + 1]};
        mNext += 2;
        if (r.start < 0) ErrorHandling::throwError(ErrorHandling::Range);
        return r;
    }
    // Skips arguments the operation does not read (targets read later by
    // index, unused slots).
    void skip(TInt32 n = 1) { mNext += n; }

    // Argument i (0 is the first, lowest slot).
    TInt32 operator[](TInt32 i) const {
        MCB_ASSERT(i >= 0 && i < mCount);
        return mState->stack[mFirst + i];
    }
    // A character argument: the code unit in the low half of the slot.
    TUint16 character(TInt32 i) const { return TUint16((*this)[i] & 0xFFFF); }
    // A 64-bit value (fixed, double) in two slots, the low word first.
    TInt64 wide(TInt32 i) const { return TInt64((TUint64(TUint32((*this)[i + 1])) << 32) | TUint32((*this)[i])); }
    double real(TInt32 i) const { return bitCast<double>(wide(i)); }
    float single(TInt32 i) const { return bitCast<float>((*this)[i]); }
    // A value of several words held in the argument slots from i on.
    template <typename T>
    T value(TInt32 i) const {
        static_assert(sizeof(T) % 4 == 0, "a run of words");
        MCB_ASSERT(i >= 0 && i + TInt32(sizeof(T) / 4) <= mCount);
        T v;
        std::memcpy(&v, &mState->stack[mFirst + i], sizeof(T));
        return v;
    }

    // The variable that argument i refers to.
    template <typename T>
    T load(TInt32 i) const {
        return loadVariable<T>((*this)[i]);
    }
    template <typename T>
    void store(TInt32 i, const T& value) const {
        storeVariable<T>((*this)[i], value);
    }

    // The reference held in the word that argument i refers to (the object itself).
    TInt32 objectReference(TInt32 i) const;
    // The object that argument i refers to through that word.
    template <class T>
    T& object(TInt32 i, TInt32 heapType) const {
        return *heap().object<T>(objectReference(i), heapType);
    }
    // The string of string value i.
    OString& string(TInt32 i) const;
    // As string(), but a null value or a cell holding null gives null.
    OString* optionalString(TInt32 i) const;

    // Checks that argument i is a target that can receive a reference, before
    // the object for it is made.
    void checkTarget(TInt32 i) const { checkVariable<TInt32>((*this)[i]); }
    // A constructor: the target (argument 0) receives a new T; pops every argument.
    template <class T, class... Args>
    TInt32 constructInTarget(TInt32 heapType, Args&&... args) const {
        checkTarget(0);
        store<TInt32>(0, heap().template createObject<T>(heapType, std::forward<Args>(args)...));
        return none();
    }

    // ---- Results; each returns the new stack top.
    // Slot i from the first argument's on, for a result written in place. A
    // result may reach past the arguments (the guard words behind the stack
    // take it, and the interpreter checks the top it finds after the call).
    TInt32& slot(TInt32 i) const {
        MCB_ASSERT(i >= 0 && i < (mCount > kLongestResult ? mCount : kLongestResult));
        return mState->stack[mFirst + i];
    }
    // Pops every argument.
    TInt32 none() const { return resultSlots(0); }
    // The first n slots, already written, are the result.
    TInt32 resultSlots(TInt32 n) const { return mState->stackTop = mFirst + n - 1; }
    TInt32 resultWord(TInt32 word) const {
        slot(0) = word;
        return resultSlots(1);
    }
    // Truth values of natives are 1 and 0.
    TInt32 resultBool(bool truth) const { return resultWord(truth ? 1 : 0); }
    TInt32 resultWords(TInt32 first, TInt32 second) const {
        slot(0) = first;
        slot(1) = second;
        return resultSlots(2);
    }
    TInt32 resultWide(TInt64 value) const {
        return resultWords(TInt32(TUint32(TUint64(value))), TInt32(TUint32(TUint64(value) >> 32)));
    }
    TInt32 resultDouble(double value) const { return resultWide(bitCast<TInt64>(value)); }
    TInt32 resultFloat(float value) const { return resultWord(bitCast<TInt32>(value)); }
    // A new string value: a new string object and its pointer cell.
    TInt32 resultString(const OString& text) const { return resultWord(heap().allocateString(text).cell); }

    template <typename To, typename From>
    static To bitCast(From from) {
        static_assert(sizeof(To) == sizeof(From), "same size");
        To to;
        std::memcpy(&to, &from, sizeof(To));
        return to;
    }

private:
    // The most slots a result takes: an array element of four words beside its array.
    static constexpr TInt32 kLongestResult = 5;

    const NativeContext* mContext;  // null on a bare machine
    VMState* mState;
    TInt32 mFirst;  // stack index of the first argument slot
    TInt32 mCount;
    TInt32 mNext = 0;  // the cursor: the next argument to read
};

// New arrays for natives. A new array is handed to bytecode as its reference
// itself, the word an array variable's first word holds, so that a program can
// store it into an array variable. Until then it lives on the operand stack,
// where the collector's stack scan finds it; an object array found that way
// keeps its elements alive too. Allocation never collects, so the elements
// made for a new array cannot be lost before the array holds them.
namespace NativeArrays {

// A new byte array holding `bytes`; returns its reference.
TInt32 newByteArray(VMHeap& heap, const TUint8* bytes, TInt32 count);
inline TInt32 newByteArray(VMHeap& heap, const Vec<TUint8>& bytes) {
    return newByteArray(heap, bytes.data(), bytes.size());
}
// A new object array holding `references`; returns its reference.
TInt32 newObjectArray(VMHeap& heap, const Vec<TInt32>& references);

// The bytes of the next argument, a byte array.
struct ByteView {
    const TUint8* bytes;
    TInt32 count;
};
ByteView nextBytes(NativeArguments& args);

}  // namespace NativeArrays
