#pragma once
// The four operations that the Float and double groups number in the same
// order: 0 add, 1 subtract, 2 multiply, 3 divide (IEEE-754, nothing reported).
#include "Types.h"

template <typename Real>
Real applyFloatingOperation(TInt32 operation, Real a, Real b) {
    switch (operation) {
        case 0:
            return a + b;
        case 1:
            return a - b;
        case 2:
            return a * b;
        default:
            return a / b;
    }
}
