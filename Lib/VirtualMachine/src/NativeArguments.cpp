/*
 * Holds the out-of-line error throwers that native families share, and the reading of a string
 * argument, where the slot's variable holds a string object reference and null throws.
 */
#include "NativeArguments.h"

void throwUnknownNativeIndex(const char* prefix, TInt32 index) {
    OString detail(prefix);
    detail.append(OString::fromInt(index));
    ErrorHandling::throwError(ErrorHandling::VM, detail);
}

void throwNullPointer() {
    ErrorHandling::throwError(ErrorHandling::NullPointer, "NULL pointer");
}

OString& NativeArguments::string(TInt32 slot) const {
    TInt32 object = load<TInt32>(slot);
    if (object == 0) throwNullPointer();
    return *heap().object<OString>(object, GC_CODE_STRING);
}
