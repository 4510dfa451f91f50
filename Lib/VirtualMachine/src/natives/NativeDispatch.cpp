#include "NativeDispatch.h"

#include "ErrorHandling.h"
#include "NativeFamilies.h"
#include "OString.h"
#include "ObjectNatives.h"
#include "stringNative.h"
#include "vectorNative.h"

NativeDispatcher::NativeDispatcher() {
    // One line per family. Math (26) needs the client's random state and the
    // host groups (Debug, System, ...) its services: the client machine handles them.
    setArrayFamily(NativeGroup::ByteArray, vectorNative<signed char, 1>);
    setArrayFamily(NativeGroup::IntArray, vectorNative<int, 1>);
    setArrayFamily(NativeGroup::Array2, vectorNative<int, 2>);
    setArrayFamily(NativeGroup::Array3, vectorNative<int, 3>);
    setArrayFamily(NativeGroup::Array4, vectorNative<int, 4>);
    setArrayFamily(NativeGroup::ObjectArray, vectorNative<int, 1>);
    setFamily(NativeGroup::Char, charNative);
    setFamily(NativeGroup::Fixed, fixedNative);
    setFamily(NativeGroup::Long, longNative);
    setFamily(NativeGroup::Color, colorNative);
    setFamily(NativeGroup::Range, rangeNative);
    setFamily(NativeGroup::Size, sizeNative);
    setFamily(NativeGroup::Position, positionNative);
    setFamily(NativeGroup::Rectangle, rectangleNative);
    setFamily(NativeGroup::Number, numberNative);
    setFamily(NativeGroup::Float, floatNative);
    setFamily(NativeGroup::Double, doubleNative);
    setFamily(NativeGroup::String, stringNative);
    setFamily(NativeGroup::Encoder, encoderNative);
    setFamily(NativeGroup::DateTime, dateTimeNative);
    setFamily(NativeGroup::Hash, hashNative);
    setFamily(NativeGroup::KeyEvent, keyEventNative);
    setFamily(NativeGroup::Touch, touchNative);
}

void NativeDispatcher::setFamily(NativeGroup group, NativeFamily family) {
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
        family.array(state, index, isPrimitiveArrayGroup(NativeGroup(group)));
    } else {
        ErrorHandling::throwError(ErrorHandling::UnsupportedFeature, name);
    }
}

const NativeDispatcher& NativeDispatcher::standard() {
    static const NativeDispatcher dispatcher;
    return dispatcher;
}
