#include "PolledSensor.h"

#include <QSensor>

#include "Heap.h"
#include "VirtualMachine.h"

PolledSensor::PolledSensor(SensorKind kind, VirtualMachine& vm)
    : mKind(kind),
      mTimer(this),
      mHeap(vm.heap()),
      mProxy(mHeap.createObject<HeapRootProxy>(GC_CODE_NATIVE)),
      mSensor(SensorReadings::create(kind, this)),
      mMethod(vm, SensorReadings::observerSignature(kind)) {
    mHeap.addRoot(mProxy);
    connect(&mTimer, &QTimer::timeout, this, &PolledSensor::timerActivated);
    mSensor->start();
}

HeapRootProxy& PolledSensor::proxy() const {
    return *mHeap.object<HeapRootProxy>(mProxy, GC_CODE_NATIVE);
}

void PolledSensor::start(TInt32 observer) {
    Vec<TInt32>& observers = proxy().observers();
    const TInt32 before = observers.size();
    if (observers.indexOf(observer) < 0) observers.append(observer);
    if (before == 0) mTimer.start(kPollIntervalMs);
}

void PolledSensor::stop(TInt32 observer) {
    Vec<TInt32>& observers = proxy().observers();
    for (TInt32 i = observers.size() - 1; i >= 0; --i)
        if (observers[i] == observer) observers.remove(i);
    if (observers.isEmpty()) mTimer.stop();
}

void PolledSensor::timerActivated() {
    const QSensorReading* reading = mSensor->reading();
    // A poll that finds the machine busy is skipped; the next one comes soon.
    if (!reading || !mMethod.machineIdle()) return;
    const SensorValues values = SensorReadings::convert(mKind, *reading);
    // By position, with the count read again after every call: an observer
    // may start or stop observers.
    for (TInt32 i = 0; i < proxy().observers().size(); ++i) {
        std::vector<ObserverMethod::Argument> arguments;
        for (TInt32 k = 0; k < values.count; ++k) {
            const SensorValue& v = values.values[k];
            if (!v.fixed) {
                arguments.push_back({TInt32(v.value), ObserverMethod::kValue});
                continue;
            }
            // A fixed-point number travels as a box of two words, low word first.
            const TInt32 box = mHeap.allocateWords(2, GC_CODE_WORDS);
            TInt32* words = HeapEntry::ofReference(box)->words();
            words[0] = TInt32(TUint32(TUint64(v.value)));
            words[1] = TInt32(TUint32(TUint64(v.value) >> 32));
            arguments.push_back({box, ObserverMethod::kReference});
        }
        mMethod.invoke(proxy().observers()[i], arguments);
    }
}
