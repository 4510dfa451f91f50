#pragma once
// Timer: one repeating timer of the application. It owns a QTimer and turns
// each of its ticks into the machine's timer event for the listener. Ids come
// from one counter for the whole process, starting at 10, and are never used
// twice.
#include <QObject>

#include "Types.h"

class ApplicationInterface;
class QTimer;

class Timer : public QObject {
    Q_OBJECT
public:
    // Starts at once; a delay of 0 ticks whenever the event loop is free.
    Timer(ApplicationInterface* vm, TInt32 listener, TInt32 delayMs);
    ~Timer() override;

    TInt32 id() const { return mId; }
    TInt32 listener() const { return mListener; }
    TInt32 interval() const;
    bool isActive() const;
    // Restarts the timer with the new interval, counting from now.
    void setInterval(TInt32 delayMs);
    // Stops the timer and deletes it. While its own tick is being delivered
    // (the listener stopped it, or a collection during the tick reclaimed its
    // handle) the deletion waits until the tick has returned.
    void dispose();

public slots:
    void timeout();

private:
    TInt32 mListener;
    TInt32 mId;
    QTimer* mTimer;
    ApplicationInterface* mVm;
    TInt32 mDeliveryDepth = 0;
    bool mDisposed = false;
};
