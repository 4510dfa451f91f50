#pragma once
// The operations the Float and double groups share, at the same offsets from
// each group's addition: a + b, a - b, a * b, a / b; -a; the variable op= b;
// and the six comparisons (==, !=, <, <=, >, >=). A float takes one slot, a
// double two.
#include "FloatingArithmetic.h"
#include "NativeValues.h"

namespace RealNatives {

template <typename Real>
Real operate(Real a, Real b, NativeForm operation) {
    return applyFloatingOperation<Real>(operation, a, b);
}
template <typename Real>
Real negated(Real a) {
    return -a;
}

// Puts the shared operations from `add` (the index of a + b) on.
template <typename Real, TInt32 Lowest, TInt32 Size>
constexpr void putShared(NativeTable<Lowest, Size>& t, TInt32 add) {
    using namespace NativeValues;
    constexpr TInt32 words = TInt32(sizeof(Real) / 4);
    t.putRun(add, add + 3, MCB_NATIVE(combine<Real, operate<Real>>), 2 * words);
    t.put(add + 4, MCB_NATIVE(map<Real, negated<Real>>), words);
    t.putRun(add + 5, add + 8, MCB_NATIVE(update<Real, operateOn<Real, operate<Real>>>), 1 + words);
    // add + 9 is the group's own text conversion.
    t.putRun(add + 10, add + 15, MCB_NATIVE(combine<Real, compare<Real>>), 2 * words);
}

}  // namespace RealNatives
