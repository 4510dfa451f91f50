#pragma once
// FrameworkServices without a window, for the headless runner. The operations
// that need the window, the event loop or the extension registry raise UnsupportedFeature
// (UnsupportedFeatureException) instead of pretending to succeed. The
// orientation is landscape and cannot change.
#include "WindowFreeServices.h"

class HeadlessServices final : public WindowFreeServices {
public:
    using WindowFreeServices::WindowFreeServices;

    void repaint(TInt32 x, TInt32 y, TInt32 width, TInt32 height) override;
    void setScreenBlanking(TInt32 keepLit) override;
    void setOrientation(TInt32 orientation) override;
    TInt32 getOrientation() override { return OrientationLandscape; }
    TInt32 callExtension(VMState* state, TInt32 extension, TInt32 opcode) override;
    void addOrientationListener(TInt32 listener) override;
    void removeOrientationListener(TInt32 listener) override;
    TInt32 addTimer(TInt32 listener, TInt32 delayMs) override;
    TInt32 removeTimer(TInt32 timerId) override;
    bool updateTimerDelay(TInt32 timerId, TInt32 delayMs) override;
};
