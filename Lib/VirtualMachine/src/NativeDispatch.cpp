/*
 * Routes a native call, given as a group number and an index, to the handler registered for that
 * group. The constructor fills mFamilies through setFamily and setArrayFamily, and each entry
 * holds either a plain handler or an array handler. call checks the group's name first, then runs
 * whichever handler is set, and throws UnsupportedFeature with the name when neither is.
 * standard() returns one shared dispatcher.
 */
#include "NativeDispatch.h"

#include "ErrorHandling.h"
#include "OString.h"
#include "ObjectNatives.h"
#include "stringNative.h"

NativeDispatcher::NativeDispatcher() {
    // One line per family, as the families are built, for example
    //   setFamily(NativeGroup::String, stringNative);
    //   setArrayFamily(NativeGroup::ByteArray, vectorNative<signed char, 1>);
    setFamily(NativeGroup::String, stringNative);
    setFamily(NativeGroup::Encoder, encoderNative);
    setFamily(NativeGroup::DateTime, dateTimeNative);
    setFamily(NativeGroup::Hash, hashNative);
    setFamily(NativeGroup::KeyEvent, keyEventNative);
    setFamily(NativeGroup::Touch, touchNative);
}

void NativeDispatcher::setFamily(NativeGroup group, NativeFamily family) {
    // Registering either kind clears the other handler of the group, so the latest registration
    // wins.
    mFamilies[TInt32(group)] = Family{family, nullptr};
}

void NativeDispatcher::setArrayFamily(NativeGroup group, ArrayNativeFamily family) {
    mFamilies[TInt32(group)] = Family{nullptr, family};
}

void NativeDispatcher::call(VMState* state, TInt32 group, TInt32 index) const {
    const char* name = nativeGroupName(group);
    if (!name) {
        OString detail("Internal error: invalid group in native call: ");
        detail.append(OString::fromInt(group));
        ErrorHandling::throwError(ErrorHandling::Runtime, detail);
    }
    const Family& family = mFamilies[group];
    if (family.plain) {
        family.plain(state, index);
    } else if (family.array) {
        // Array handlers also learn whether the group holds primitive elements.
        family.array(state, index, isPrimitiveArrayGroup(NativeGroup(group)));
    } else {
        ErrorHandling::throwError(ErrorHandling::UnsupportedFeature, name);
    }
}

const NativeDispatcher& NativeDispatcher::standard() {
    // A function-local static, built on the first call and shared by every later one.
    static const NativeDispatcher dispatcher;
    return dispatcher;
}
