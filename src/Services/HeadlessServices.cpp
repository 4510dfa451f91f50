/*
 * Counts repaint requests in mRepaints; nothing is drawn without a window.
 */
#include "HeadlessServices.h"

void HeadlessServices::repaint(TInt32, TInt32, TInt32, TInt32) {
    ++mRepaints;
}
