#pragma once
// Vantel::KeyEvent: the key event that the client machine hands to the
// application's "key pressed" and "key released" methods, and that the
// KeyEvent natives (group 35) read. It holds the application key code, the
// platform's scan code, the modifier flags and the text the key produced.
#include "CAppsString.h"
#include "GCObject.h"
#include "HeapEntry.h"
#include "OString.h"
#include "Types.h"

namespace Vantel {

class KeyEvent : public GCObject {
public:
    // A native object in a plain-words entry: it refers to no other entry.
    static constexpr TInt32 kHeapType = GC_CODE_WORDS;

    KeyEvent(TInt32 keyCode, TInt32 scanCode, TInt32 modifiers, const CAppsString& text)
        : mKeyCode(keyCode), mScanCode(scanCode), mModifiers(modifiers), mText(OString::fromCAppsString(text)) {}

    TInt32 keyCode() const { return mKeyCode; }
    TInt32 scanCode() const { return mScanCode; }
    TInt32 modifiers() const { return mModifiers; }
    // The text's units; a new string for the application shares its block.
    const OString& text() const { return mText; }

    TInt32 outsideHeapSize() const override { return mText.outsideHeapSize(); }

private:
    TInt32 mKeyCode;
    TInt32 mScanCode;
    TInt32 mModifiers;
    OString mText;
};

}  // namespace Vantel
