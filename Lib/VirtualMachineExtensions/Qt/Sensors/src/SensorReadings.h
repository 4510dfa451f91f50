#pragma once
// The seven sensors the sensor extension offers: the Qt sensor class behind
// each, the observer method it calls and how a reading becomes the values
// passed to that method.
#include "Types.h"

class QObject;
class QSensor;
class QSensorReading;

enum class SensorKind : TInt32 {
    Accelerometer,
    Orientation,
    Rotation,
    MagneticSensor,  // magnetic north, from the compass
    Magnetometer,
    Proximity,
    AmbientLight,
};
constexpr TInt32 kSensorKindCount = 7;

// One value of a reading: an int, or a fixed-point number (32.32).
struct SensorValue {
    TInt64 value;
    bool fixed;
};

struct SensorValues {
    static constexpr TInt32 kMost = 4;
    TInt32 count = 0;
    SensorValue values[kMost] = {};

    void addInt(TInt32 v) { values[count++] = SensorValue{v, false}; }
    void addFixed(TInt64 v) { values[count++] = SensorValue{v, true}; }
};

namespace SensorReadings {

// Standard gravity in m/s^2: accelerations are reported in multiples of it.
constexpr double kStandardGravity = 9.80665;

// "<accelerometerobserver>.handle accelerometer event<fixed><fixed><fixed>" and so on.
const char* observerSignature(SensorKind kind);

// A new Qt sensor of that kind, a child of `parent`, configured (data rate,
// properties) but not started.
QSensor* create(SensorKind kind, QObject* parent);

// The values a reading of that kind gives its observers.
SensorValues convert(SensorKind kind, const QSensorReading& reading);

// A double truncated toward zero; NaN gives 0 and values beyond the int range
// the nearest end of it.
TInt32 truncate(double value);
// An acceleration in m/s^2 as a fixed-point number of standard gravities;
// NaN gives 0, values beyond the fixed range saturate.
TInt64 gravities(double metresPerSecondSquared);

}  // namespace SensorReadings
