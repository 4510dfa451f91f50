#pragma once
// PolledSensor: one sensor of the sensor extension. The Qt sensor runs from
// creation on; while observers are registered a timer reads it every 50 ms
// and calls the observer method of each registered observer, in registration
// order, with the reading's values.
//
// The observers live in a HeapRootProxy, a heap object registered as a root
// whose marking reaches them, so a registered observer stays alive until it
// is stopped.
#include <QObject>
#include <QTimer>

#include "GCObject.h"
#include "ObserverMethod.h"
#include "SensorReadings.h"
#include "Vec.h"

class QSensor;
class VMHeap;
class VirtualMachine;

class HeapRootProxy final : public GCObject {
public:
    Vec<TInt32>& observers() { return mObservers; }
    void markChildren(Vec<TInt32>& markStack) override {
        for (TInt32 observer : mObservers) markStack.append(observer);
    }

private:
    Vec<TInt32> mObservers;  // in registration order, without duplicates
};

class PolledSensor final : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 50;

    PolledSensor(SensorKind kind, VirtualMachine& vm);

    SensorKind kind() const { return mKind; }
    QSensor& platformSensor() const { return *mSensor; }
    bool isPolling() const { return mTimer.isActive(); }
    // The registered observers, in order.
    const Vec<TInt32>& observers() const { return proxy().observers(); }

    // Registers the observer (once); the first one starts the polling.
    void start(TInt32 observer);
    // Removes the observer; when none is left the polling stops.
    void stop(TInt32 observer);

public Q_SLOTS:
    // One poll: the current reading to every registered observer.
    void timerActivated();

private:
    HeapRootProxy& proxy() const;

    SensorKind mKind;
    QTimer mTimer;
    VMHeap& mHeap;
    TInt32 mProxy;  // the proxy's reference, a heap root
    QSensor* mSensor;
    ObserverMethod mMethod;
};
