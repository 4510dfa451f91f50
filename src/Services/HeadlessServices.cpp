#include "HeadlessServices.h"

#include "ErrorHandling.h"

namespace {

[[noreturn]] void unsupported(const char* detail) {
    ErrorHandling::throwError(ErrorHandling::UnsupportedFeature, detail);
}

const char kNoWindow[] = "no window in headless mode";
const char kNoTimers[] = "no timers in headless mode";
const char kNoOrientation[] = "no orientation changes in headless mode";

}  // namespace

void HeadlessServices::repaint(TInt32, TInt32, TInt32, TInt32) {
    unsupported(kNoWindow);
}

void HeadlessServices::setScreenBlanking(TInt32) {
    unsupported(kNoWindow);
}

void HeadlessServices::setOrientation(TInt32) {
    unsupported(kNoOrientation);
}

void HeadlessServices::addOrientationListener(TInt32) {
    unsupported(kNoOrientation);
}

void HeadlessServices::removeOrientationListener(TInt32) {
    unsupported(kNoOrientation);
}

TInt32 HeadlessServices::addTimer(TInt32, TInt32) {
    unsupported(kNoTimers);
}

TInt32 HeadlessServices::removeTimer(TInt32) {
    unsupported(kNoTimers);
}

bool HeadlessServices::updateTimerDelay(TInt32, TInt32) {
    unsupported(kNoTimers);
}
