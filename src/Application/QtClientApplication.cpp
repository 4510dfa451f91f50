/*
 * Creates the application and, where a current-window watcher is available, installs it as a
 * native event filter until the application is destroyed.
 */
#include "QtClientApplication.h"

#include "MainView/MainView.h"
#include "MainView/X11Window.h"

QtClientApplication::QtClientApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Both callbacks read mMainView when they run, so a later setMainView takes effect; with no
    // view the window id is 0.
    mCurrentWindowWatcher = X11Window::currentApplicationWatcher(
        [this] { return mMainView ? static_cast<unsigned long>(mMainView->winId()) : 0ul; },
        [this](bool foreground) {
            if (mMainView) mMainView->setWindowActive(foreground);
        });
    if (mCurrentWindowWatcher) installNativeEventFilter(mCurrentWindowWatcher.get());
}

QtClientApplication::~QtClientApplication() {
    if (mCurrentWindowWatcher) removeNativeEventFilter(mCurrentWindowWatcher.get());
}
