#include "ScreenBlankingController.h"

#include <QTimer>

ScreenBlankingController& ScreenBlankingController::instance() {
    // Never deleted: the process keeps it to its end, and a timer destroyed
    // after the application object would outlive the event loop's thread data.
    static ScreenBlankingController* controller = new ScreenBlankingController;
    return *controller;
}

void ScreenBlankingController::setScreenBlanking(bool keepLit) {
    if (!keepLit) {
        if (mTimer) mTimer->stop();
        return;
    }
    if (!mTimer) {
        mTimer = new QTimer(this);
        connect(mTimer, &QTimer::timeout, this, &ScreenBlankingController::pauseBlanking);
    }
    if (!mTimer->isActive()) mTimer->start(kIntervalMs);
}
