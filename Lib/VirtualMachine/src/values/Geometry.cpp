/*
 * Implements the checked constructors and setters of the geometry values. Every count, width and
 * height passes through nonNegative, which throws InvalidArgument outside [0, 2^31 - 1] before any
 * field is written. Equality compares the fields one by one.
 */
#include "Geometry.h"

#include "ErrorHandling.h"

namespace {

[[noreturn]] void refuse() {
    ErrorHandling::throwError(ErrorHandling::InvalidArgument);
}

// Takes 64 bits so that differences such as last - first + 1 or right - x are checked before they
// could wrap.
TInt32 nonNegative(TInt64 n) {
    if (n < 0 || n > 2147483647) refuse();
    return TInt32(n);
}

// Adds in unsigned 32-bit arithmetic so the sum wraps instead of overflowing; x = 2147483647 with
// width 1 gives -2147483648.
TInt32 wrappingSum(TInt32 a, TInt32 b) {
    return TInt32(TUint32(a) + TUint32(b));
}

}  // namespace

CRange CRange::fromFirstLast(TInt32 first, TInt32 last) {
    if (first < 0 || last < first) refuse();
    // first = 0 and last = 2147483647 give a count of 2^31, which nonNegative refuses.
    return {first, nonNegative(TInt64(last) - first + 1)};
}

CRange CRange::fromFirstCount(TInt32 first, TInt32 count) {
    return {nonNegative(first), nonNegative(count)};
}

CRange CRange::toEnd(TInt32 first) {
    return {nonNegative(first), -1};
}

void CRange::setFirst(TInt32 n) {
    first = nonNegative(n);
}

void CRange::setCount(TInt32 n) {
    count = nonNegative(n);
}

CSize CSize::checked(TInt32 width, TInt32 height) {
    return {nonNegative(width), nonNegative(height)};
}

void CSize::setWidth(TInt32 n) {
    width = nonNegative(n);
}

void CSize::setHeight(TInt32 n) {
    height = nonNegative(n);
}

TInt32 CRectangle::right() const {
    return wrappingSum(x, width);
}

TInt32 CRectangle::bottom() const {
    return wrappingSum(y, height);
}

void CRectangle::setWidth(TInt32 n) {
    width = nonNegative(n);
}

void CRectangle::setHeight(TInt32 n) {
    height = nonNegative(n);
}

void CRectangle::setRight(TInt32 right) {
    // With x = -10 and right = 5 the width is 15; a right below x throws.
    width = nonNegative(TInt64(right) - x);
}

void CRectangle::setBottom(TInt32 bottom) {
    height = nonNegative(TInt64(bottom) - y);
}

bool operator==(const CRange& a, const CRange& b) {
    return a.first == b.first && a.count == b.count;
}

bool operator==(const CSize& a, const CSize& b) {
    return a.width == b.width && a.height == b.height;
}

bool operator==(const CPosition& a, const CPosition& b) {
    return a.x == b.x && a.y == b.y;
}

bool operator==(const CRectangle& a, const CRectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
