/*
 * Gives native operations access to their operands on the VM operand stack and to optional host
 * parts. runNative finds an entry by index in a family, wraps the top entry->slots stack cells in
 * a NativeArguments, runs the handler and returns the stack top the handler reports. The accessors
 * check references for null and string cells for type, and NativeArrays builds byte and reference
 * vectors on the VM heap.
 */
#include "NativeArguments.h"

#include "NativeTable.h"


// The message is the prefix followed by the index text, e.g. "math:" and 7 give "math:7".
void throwUnknownNativeIndex(const char* prefix, TInt32 index) {
    OString detail(prefix);
    detail.append(OString::fromInt(index));
    ErrorHandling::throwError(ErrorHandling::VM, detail);
}

void throwNullPointer() {
    ErrorHandling::throwError(ErrorHandling::NullPointer, "NULL pointer");
}

// The arguments are the top count cells: with stackTop 10 and count 3, mFirst is 8 and the slots
// are 8 to 10, while a count above stackTop + 1 makes mFirst negative and is refused.
NativeArguments::NativeArguments(const NativeContext& context, TInt32 count)
    : mContext(&context), mState(context.state), mFirst(mState->stackTop - count + 1), mCount(count) {
    if (mFirst < 0) ErrorHandling::throwError(ErrorHandling::Runtime, "operand stack underflow");
}

NativeArguments::NativeArguments(VMState* state, TInt32 count)
    : mContext(nullptr), mState(state), mFirst(state->stackTop - count + 1), mCount(count) {
    if (mFirst < 0) ErrorHandling::throwError(ErrorHandling::Runtime, "operand stack underflow");
}

namespace {
template <class T>
T& part(T* available, const char* what) {
    if (!available) ErrorHandling::throwError(ErrorHandling::UnsupportedFeature, what);
    return *available;
}
}  // namespace

FrameworkServices& NativeArguments::services() const {
    return part(mContext ? mContext->services : nullptr, "host services are not available");
}
MersenneTwister& NativeArguments::random() const {
    return part(mContext ? mContext->random : nullptr, "no random generator");
}
ClientVM& NativeArguments::client() const {
    return part(mContext ? mContext->client : nullptr, "no client machine");
}

TInt32 runNative(const NativeFamily& family, const char* prefix, const NativeContext& context, TInt32 index) {
    const NativeEntry* entry = family.entry(index);
    if (!entry) {
        // An unknown index in a lenient family does nothing: the stack top is returned unchanged,
        // so no operands are consumed.
        if (family.ignoresUnknown) return context.state->stackTop;
        throwUnknownNativeIndex(prefix, index);
    }
    NativeArguments args(context, entry->slots);
    const TInt32 top = entry->handler(args, entry->form);
    // The table's slot count and what the operation reads must agree.
    MCB_ASSERT(args.consumed() <= args.count());
    return top;
}

TInt32 NativeArguments::objectReference(TInt32 i) const {
    const TInt32 object = load<TInt32>(i);
    if (object == 0) throwNullPointer();
    return object;
}

OString* NativeArguments::optionalString(TInt32 i) const {
    const TInt32 cell = (*this)[i];
    // A zero cell is a null string, reported as nullptr here, while string() turns it into a
    // NullPointer error.
    if (cell == 0) return nullptr;
    // The cell itself is checked, not just the word it holds: a freed cell or
    // a word that merely happens to hold a string's reference is refused.
    HeapEntry* entry = heap().liveCell(cell);
    if (entry->gcData != 0 || entry->gcCode != GC_CODE_POINTER_CELL || entry->size < 4)
        ErrorHandling::throwError(ErrorHandling::Runtime, "string argument is not a string value");
    // Word 0 of the pointer cell holds the string object's reference, which may itself be zero.
    const TInt32 object = entry->words()[0];
    return object ? heap().object<OString>(object, GC_CODE_STRING) : nullptr;
}

OString& NativeArguments::string(TInt32 i) const {
    OString* text = optionalString(i);
    if (!text) throwNullPointer();
    return *text;
}

namespace NativeArrays {

TInt32 newByteArray(VMHeap& heap, const TUint8* bytes, TInt32 count) {
    const TInt32 reference = heap.createObject<OByteVector>(GC_CODE_NATIVE, heap);
    // With a count of zero or less the vector stays empty and bytes is never read.
    if (count > 0) {
        OByteVector& array = *heap.object<OByteVector>(reference, GC_CODE_NATIVE);
        array.elements().resize(count);
        std::memcpy(array.elements().data(), bytes, size_t(count));
    }
    return reference;
}

TInt32 newObjectArray(VMHeap& heap, const Vec<TInt32>& references) {
    const TInt32 reference = heap.createObject<OIntVector>(GC_CODE_NATIVE, heap);
    if (!references.isEmpty()) {
        OIntVector& array = *heap.object<OIntVector>(reference, GC_CODE_NATIVE);
        array.elements().resize(references.size());
        // The references are copied as raw words and are not checked.
        std::memcpy(array.elements().data(), references.data(), size_t(references.size()) * sizeof(TInt32));
    }
    return reference;
}

ByteView nextBytes(NativeArguments& args) {
    const OByteVector& array = args.object<OByteVector>(GC_CODE_NATIVE);
    return ByteView{reinterpret_cast<const TUint8*>(array.elements().data()), array.count()};
}

}  // namespace NativeArrays
