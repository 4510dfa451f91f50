#include "HeadlessServices.h"

#include "ErrorHandling.h"

void HeadlessServices::repaint(TInt32, TInt32, TInt32, TInt32) {
    ++mRepaints;
}

TInt32 HeadlessServices::callExtension(VMState*, TInt32, TInt32) {
    ErrorHandling::throwError(ErrorHandling::UnsupportedFeature, "no extensions in headless mode");
}
