#pragma once
// The small geometry values of groups 14 to 17: Range, Size, Position and
// Rectangle. Each is a run of 32-bit words in the order of its fields, so a
// variable in VM memory can be read and written as the struct. The checking
// operations throw InvalidArgument (no detail) before changing anything.
//
// Copies (index 2 of each group), getters and the plain setters of Position
// and Rectangle (x, y, position, size) are field reads and writes. Position
// indices 1 to 3 do nothing when the variable's reference is null.
#include "Types.h"

// first, count; count -1 means "to the end".
struct CRange {
    TInt32 first;
    TInt32 count;

    // Index 3: first and last >= 0 and first <= last; a count above the int
    // range is refused as well.
    static CRange fromFirstLast(TInt32 first, TInt32 last);
    // Index 4: both >= 0.
    static CRange fromFirstCount(TInt32 first, TInt32 count);
    // Indices 11 and 12: (first, -1); first >= 0.
    static CRange toEnd(TInt32 first);
    // Indices 7 and 8: n >= 0.
    void setFirst(TInt32 n);
    void setCount(TInt32 n);
};

struct CSize {
    TInt32 width;
    TInt32 height;

    // Index 3: both >= 0.
    static CSize checked(TInt32 width, TInt32 height);
    // Indices 6 and 7: n >= 0.
    void setWidth(TInt32 n);
    void setHeight(TInt32 n);
};

// Any values.
struct CPosition {
    TInt32 x;
    TInt32 y;
};

struct CRectangle {
    TInt32 x;
    TInt32 y;
    TInt32 width;
    TInt32 height;

    // Indices 4 and 5.
    CPosition position() const { return {x, y}; }
    CSize size() const { return {width, height}; }
    // Indices 10 and 11 (wrapping 32-bit sums).
    TInt32 right() const;
    TInt32 bottom() const;
    // Indices 12 and 13: no checks.
    void setPosition(CPosition p) {
        x = p.x;
        y = p.y;
    }
    void setSize(CSize s) {
        width = s.width;
        height = s.height;
    }
    // Indices 16 and 17: n >= 0.
    void setWidth(TInt32 n);
    void setHeight(TInt32 n);
    // Indices 18 and 19: the width becomes right - x, the height bottom - y;
    // a negative result, or one beyond the int range, is refused.
    void setRight(TInt32 right);
    void setBottom(TInt32 bottom);
};

// Equality compares every word (indices 9/10 of Range, 8/9 of Size and
// Position, 20/21 of Rectangle).
bool operator==(const CRange& a, const CRange& b);
bool operator==(const CSize& a, const CSize& b);
bool operator==(const CPosition& a, const CPosition& b);
bool operator==(const CRectangle& a, const CRectangle& b);
inline bool operator!=(const CRange& a, const CRange& b) {
    return !(a == b);
}
inline bool operator!=(const CSize& a, const CSize& b) {
    return !(a == b);
}
inline bool operator!=(const CPosition& a, const CPosition& b) {
    return !(a == b);
}
inline bool operator!=(const CRectangle& a, const CRectangle& b) {
    return !(a == b);
}

static_assert(sizeof(CRange) == 8 && sizeof(CSize) == 8 && sizeof(CPosition) == 8 && sizeof(CRectangle) == 16,
              "geometry values are runs of VM words");
