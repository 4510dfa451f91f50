#pragma once
// Touch: one point of a touch event. The main view collects the points of an
// event by value; the client machine gives each one to the application as its
// own heap object, whose fields the Touch natives (group 38) read.
#include <QtCore/qnamespace.h>

#include "GCObject.h"
#include "HeapEntry.h"
#include "Types.h"

class Touch : public GCObject {
public:
    // A native object in a plain-words entry: it refers to no other entry.
    static constexpr TInt32 kHeapType = GC_CODE_WORDS;

    // The state values the application sees.
    enum State : TInt32 { Pressed = 1, Moved = 2, Released = 3, Stationary = 4 };

    // No point yet: id -1.
    Touch() = default;
    Touch(TInt32 id, TInt32 x, TInt32 y, TInt32 state) : mId(id), mX(x), mY(y), mState(state) {}

    TInt32 id() const { return mId; }
    TInt32 x() const { return mX; }
    TInt32 y() const { return mY; }
    TInt32 state() const { return mState; }

    // The state of a Qt touch point; 0 for a value that is none of the four.
    static TInt32 stateOf(Qt::TouchPointState qtState) {
        switch (qtState) {
            case Qt::TouchPointPressed:
                return Pressed;
            case Qt::TouchPointMoved:
                return Moved;
            case Qt::TouchPointStationary:
                return Stationary;
            case Qt::TouchPointReleased:
                return Released;
        }
        return 0;
    }

private:
    TInt32 mId = -1;
    TInt32 mX = 0;
    TInt32 mY = 0;
    TInt32 mState = 0;
};
