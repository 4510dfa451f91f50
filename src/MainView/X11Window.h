#pragma once
// The X11 side of the runtime, kept apart so that Xlib's macros reach no other
// source. Nothing here does anything unless the platform is X11.
#include <QAbstractNativeEventFilter>
#include <functional>
#include <memory>

namespace X11Window {

// Sets "_HILDON_NON_COMPOSITED_WINDOW" (an integer, 1) on the root window.
void markNonComposited();

// Whether the current application window named by the root window's
// "_MB_CURRENT_APP_WINDOW" is this one: 0xFFFFFFFF counts as this one.
bool isCurrentApplication(unsigned long value, unsigned long ownWindow);

// A filter for the application that watches "_MB_CURRENT_APP_WINDOW" on the
// root window (selecting property changes there so that they arrive). On each
// new value it reads the property and, when it holds a window, calls `report`
// with whether that is this application's window (`ownWindow()`). Null when
// the platform is not X11.
std::unique_ptr<QAbstractNativeEventFilter> currentApplicationWatcher(std::function<unsigned long()> ownWindow,
                                                                      std::function<void(bool)> report);

}  // namespace X11Window
