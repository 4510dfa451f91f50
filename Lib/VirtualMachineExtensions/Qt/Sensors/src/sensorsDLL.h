#pragma once
// sensorsDLL: extension 20. Applications register observer objects for seven
// sensors (accelerometer, orientation, rotation, magnetic north,
// magnetometer, proximity, ambient light) and from then on receive the
// sensor's reading every 50 ms through the observer method; the accelerometer
// can also be read directly.
//
// Each sensor is created at its first start (the accelerometer also at its
// first direct read) and kept as long as the extension. On a machine without
// a sensor of that kind the sensor has no reading: polls call nobody and a
// direct read gives 0.
#include <memory>

#include "DLLInterface.h"
#include "PolledSensor.h"

class sensorsDLL final : public DLLInterface {
public:
    sensorsDLL();
    ~sensorsDLL() override;

    // Keeps the machine; the sensors' observers live in its heap.
    void setContext(VirtualMachine* vm, void* other) override;
    // An opcode outside the table throws code 10 "Invalid opcode in sensors, code = " + opcode.
    void callDllNative(VMState* state, unsigned int opcode) override;

    // Whether any sensor has observers: the host keeps its event loop
    // running for them.
    bool hasPendingWork() const override;
    // The sensor of that kind once it exists, else null.
    PolledSensor* sensor(SensorKind kind) const { return mSensors[TInt32(kind)].get(); }

private:
    PolledSensor& sensorFor(SensorKind kind);

    VirtualMachine* mVm = nullptr;
    std::unique_ptr<PolledSensor> mSensors[kSensorKindCount];
};
