#pragma once
// FrameworkServices without a window, for the headless runner. Timers run on
// the runner's event loop; the screen is a virtual 854 x 480 landscape screen
// on which nothing is drawn (repaint requests are only counted). Extensions
// are reached through the window-free services' registry, as in the window.
#include "EventLoopServices.h"

class HeadlessServices final : public EventLoopServices {
public:
    using EventLoopServices::EventLoopServices;

    void repaint(TInt32 x, TInt32 y, TInt32 width, TInt32 height) override;
    // Repaint requests so far, including those an orientation change makes.
    TInt32 repaintCount() const { return mRepaints; }

protected:
    void orientationChanged() override { ++mRepaints; }

private:
    TInt32 mRepaints = 0;
};
