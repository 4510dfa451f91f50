/*
 * Dispatches the sensor extension's opcodes through a table of operations. Each entry gives an
 * action, a sensor kind, an argument count and, for direct reads, an axis. Start actions create
 * the kind's PolledSensor on first use and register the observer. Stop actions only touch a sensor
 * that already exists. Direct reads create the accelerometer if needed and return one axis of its
 * latest reading in standard gravities. setContext must supply the machine before any sensor is
 * created.
 */
#include "sensorsDLL.h"

#include <QAccelerometer>

#include "ErrorHandling.h"
#include "NativeArguments.h"
#include "VirtualMachine.h"

namespace {

// StartWithMode is the accelerometer's start with an extra mode argument; ReadAxis returns a value
// and takes no arguments.
enum class Action { Start, StartWithMode, Stop, ReadAxis };

struct Operation {
    Action action;
    SensorKind kind;
    TInt32 argumentCount;
    TInt32 axis;   // ReadAxis: 0 x, 1 y, 2 z
};

using K = SensorKind;
constexpr TInt32 kLowestOpcode = 1;
// Opcode n is entry n - 1, so the order of entries fixes the opcode numbers.
constexpr Operation kOperations[] = {
    {Action::StartWithMode, K::Accelerometer, 2, 0},  // 1: observer, mode
    {Action::Stop, K::Accelerometer, 1, 0},           // 2
    {Action::Start, K::Orientation, 1, 0},            // 3
    {Action::Stop, K::Orientation, 1, 0},             // 4
    {Action::Start, K::Rotation, 1, 0},               // 5
    {Action::Stop, K::Rotation, 1, 0},                // 6
    {Action::Start, K::MagneticSensor, 1, 0},         // 7
    {Action::Stop, K::MagneticSensor, 1, 0},          // 8
    {Action::Start, K::Magnetometer, 1, 0},           // 9
    {Action::Stop, K::Magnetometer, 1, 0},            // 10
    {Action::ReadAxis, K::Accelerometer, 0, 0},       // 11
    {Action::ReadAxis, K::Accelerometer, 0, 1},       // 12
    {Action::ReadAxis, K::Accelerometer, 0, 2},       // 13
    {Action::Start, K::Proximity, 1, 0},              // 14
    {Action::Stop, K::Proximity, 1, 0},               // 15
    {Action::Start, K::AmbientLight, 1, 0},           // 16
    {Action::Stop, K::AmbientLight, 1, 0},            // 17
};
constexpr TInt32 kOperationCount = TInt32(sizeof kOperations / sizeof kOperations[0]);

// Only the start mode 0 registers an accelerometer observer.
constexpr TInt32 kObservingMode = 0;

// Axis 0 reads x and 1 reads y; every other value reads z.
double axisOf(const QAccelerometerReading& reading, TInt32 axis) {
    return axis == 0 ? reading.x() : axis == 1 ? reading.y() : reading.z();
}

}  // namespace

sensorsDLL::sensorsDLL() = default;
sensorsDLL::~sensorsDLL() = default;

void sensorsDLL::setContext(VirtualMachine* vm, void*) {
    mVm = vm;
}

// Empty slots are skipped, so kinds that were never started do not count.
bool sensorsDLL::hasPendingWork() const {
    for (const auto& sensor : mSensors)
        if (sensor && sensor->isPolling()) return true;
    return false;
}

// Creates the sensor lazily and keeps it for the extension's lifetime. This throws when setContext
// has not yet supplied a machine.
PolledSensor& sensorsDLL::sensorFor(SensorKind kind) {
    std::unique_ptr<PolledSensor>& slot = mSensors[TInt32(kind)];
    if (!slot) {
        if (!mVm) ErrorHandling::throwError(ErrorHandling::UnsupportedFeature, "sensors: no virtual machine");
        slot = std::make_unique<PolledSensor>(kind, *mVm);
    }
    return *slot;
}

void sensorsDLL::callDllNative(VMState* state, unsigned int opcode) {
    // Unsigned arithmetic makes opcode 0 wrap to 4294967295, so the single bound check rejects
    // both ends. For example, opcode 11 gives index 10, which reads the x axis.
    const TUint32 index = TUint32(opcode) - kLowestOpcode;
    if (index >= TUint32(kOperationCount)) {
        ErrorHandling::throwError(ErrorHandling::VM,
                                  OString("Invalid opcode in sensors, code = ") + OString::fromInt(TInt32(opcode)));
    }
    const Operation& op = kOperations[index];
    NativeArguments args(state, op.argumentCount);
    switch (op.action) {
        case Action::StartWithMode:
            // Any other mode consumes both arguments and registers nothing, and the call still
            // ends with no result.
            if (args[1] != kObservingMode) break;
            [[fallthrough]];
        case Action::Start: {
            const TInt32 observer = args[0];
            // An observer must be a live object: it is called on every poll.
            if (observer == 0) throwNullPointer();
            // The observer reference is looked up in the heap before it is stored, so a reference
            // that names no live entry is caught at registration and not at a later poll.
            args.heap().liveEntry(observer);
            sensorFor(op.kind).start(observer);
            break;
        }
        case Action::Stop:
            // Stopping a kind that was never started creates nothing and is silently ignored.
            if (PolledSensor* sensor = mSensors[TInt32(op.kind)].get()) sensor->stop(args[0]);
            break;
        case Action::ReadAxis: {
            const auto* reading =
                static_cast<const QAccelerometerReading*>(sensorFor(op.kind).platformSensor().reading());
            // Returns at once so that args.none() below does not override the wide result. A
            // sensor with no reading yet, such as one on a machine without an accelerometer, gives
            // 0.
            return void(args.resultWide(reading ? SensorReadings::gravities(axisOf(*reading, op.axis)) : 0));
        }
    }
    args.none();
}
