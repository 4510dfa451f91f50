/*
 * Wraps one QTimer per application timer. dispose and timeout share a delivery depth, so a timer
 * disposed during its own tick is deleted only after the tick returns.
 */
#include "Timer.h"

#include <QTimer>

#include "ApplicationInterface.h"
#include "ErrorHandling.h"

namespace {
// Shared by every Timer in the process, so ids keep rising across schedulers.
TInt32 sNextTimerId = 10;
}

Timer::Timer(ApplicationInterface* vm, TInt32 listener, TInt32 delayMs)
    : mListener(listener), mId(sNextTimerId++), mTimer(new QTimer(this)), mVm(vm) {
    connect(mTimer, &QTimer::timeout, this, &Timer::timeout);
    mTimer->setInterval(delayMs);
    mTimer->start();
}

Timer::~Timer() = default;

TInt32 Timer::interval() const {
    return mTimer->interval();
}

bool Timer::isActive() const {
    return mTimer->isActive();
}

void Timer::setInterval(TInt32 delayMs) {
    mTimer->setInterval(delayMs);
}

void Timer::dispose() {
    mDisposed = true;
    mTimer->stop();
    // Deleting inside timeout would leave the running slot on a destroyed object; deleteLater
    // hands the deletion to the event loop instead.
    if (mDeliveryDepth == 0)
        delete this;
    else
        deleteLater();
}

void Timer::timeout() {
    // A tick that arrives after dispose, or one with no machine, does nothing.
    if (mDisposed || !mVm) return;
    ++mDeliveryDepth;
    // Whatever the listener throws is dropped: the timer keeps running.
    try {
        mVm->systemTimerEvent(mListener);
    } catch (...) {
        ErrorHandling::clear();
    }
    --mDeliveryDepth;
}
