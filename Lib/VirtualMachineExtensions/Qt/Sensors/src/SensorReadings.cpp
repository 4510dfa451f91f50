/*
 * Turns each of the seven sensor kinds into a configured Qt sensor, names the observer method each
 * kind calls, and converts a reading into the int and fixed-point values passed to that method. A
 * kind is the index into the signature table and the selector in the create and convert switches,
 * so all three follow the enum's order and the enum's cases. Conversion truncates doubles with
 * saturation, scales magnetometer values, and expresses acceleration in standard gravities as
 * fixed-point numbers.
 */
#include "SensorReadings.h"

#include <QAccelerometer>
#include <QAmbientLightSensor>
#include <QCompass>
#include <QDebug>
#include <QMagnetometer>
#include <QOrientationSensor>
#include <QProximitySensor>
#include <QRotationSensor>
#include <cmath>
#include <limits>

#include "ORaw.h"

namespace {

// The accelerometer is asked for 100 readings a second.
constexpr int kAccelerometerRate = 100;
// Magnetometer readings in tesla become units of 0.1 microtesla.
constexpr double kMagneticUnitsPerTesla = 10000000.0;
// A calibration level of 0.0 to 1.0 becomes 0 to 3.
constexpr double kCalibrationSteps = 3.0;
// Magnetic north observers receive this after the azimuth.
constexpr TInt32 kMagneticNorthSecondValue = 1;

struct KindInfo {
    const char* signature;
};

// Indexed by TInt32(kind), so the entries must stay in the enum's order: Accelerometer at 0
// through AmbientLight at 6.
constexpr KindInfo kKinds[kSensorKindCount] = {
    {"<accelerometerobserver>.handle accelerometer event<fixed><fixed><fixed>"},
    {"<orientationobserver>.handle orientation event<int>"},
    {"<rotationobserver>.handle rotation event<int><int><int>"},
    {"<magneticnorthobserver>.handle magnetic north event<int><int>"},
    {"<magnetometerobserver>.handle magnetometer event<int><int><int><int>"},
    {"<proximityobserver>.handle proximity event<int>"},
    {"<ambientlightobserver>.handle ambient light event<int>"},
};

// Maps the five Qt light levels to steps of 20, from 20 for Dark up to 100 for Sunny; any other
// level passes through as its own enum value.
TInt32 lightValue(QAmbientLightReading::LightLevel level) {
    switch (level) {
        case QAmbientLightReading::Dark:
            return 20;
        case QAmbientLightReading::Twilight:
            return 40;
        case QAmbientLightReading::Light:
            return 60;
        case QAmbientLightReading::Bright:
            return 80;
        case QAmbientLightReading::Sunny:
            return 100;
        default:
            return TInt32(level);
    }
}

}  // namespace

namespace SensorReadings {

// No range check here, so the kind must be one of the seven enumerators.
const char* observerSignature(SensorKind kind) {
    return kKinds[TInt32(kind)].signature;
}

// The caller starts the sensor; this only builds and configures it. The null return after the
// switch is reached only for a value outside the enum.
QSensor* create(SensorKind kind, QObject* parent) {
    switch (kind) {
        case SensorKind::Accelerometer: {
            qDebug("Accelerometer::Accelerometer");
            auto* sensor = new QAccelerometer(parent);
            sensor->setDataRate(kAccelerometerRate);
            return sensor;
        }
        case SensorKind::Orientation:
            return new QOrientationSensor(parent);
        case SensorKind::Rotation:
            return new QRotationSensor(parent);
        case SensorKind::MagneticSensor:
            return new QCompass(parent);
        case SensorKind::Magnetometer: {
            auto* sensor = new QMagnetometer(parent);
            // Set as a dynamic property by name, so it has an effect only if the magnetometer
            // backend reads that property.
            sensor->setProperty("returnGeoValues", true);
            return sensor;
        }
        case SensorKind::Proximity:
            return new QProximitySensor(parent);
        case SensorKind::AmbientLight:
            return new QAmbientLightSensor(parent);
    }
    return nullptr;
}

// Each static_cast assumes the reading comes from a sensor that create made for the same kind. At
// most four values are added (the magnetometer's), which is SensorValues::kMost.
SensorValues convert(SensorKind kind, const QSensorReading& reading) {
    SensorValues v;
    switch (kind) {
        case SensorKind::Accelerometer: {
            const auto& r = static_cast<const QAccelerometerReading&>(reading);
            v.addFixed(gravities(r.x()));
            v.addFixed(gravities(r.y()));
            v.addFixed(gravities(r.z()));
            break;
        }
        case SensorKind::Orientation:
            v.addInt(TInt32(static_cast<const QOrientationReading&>(reading).orientation()));
            break;
        case SensorKind::Rotation: {
            const auto& r = static_cast<const QRotationReading&>(reading);
            v.addInt(truncate(r.x()));
            v.addInt(truncate(r.y()));
            v.addInt(truncate(r.z()));
            break;
        }
        case SensorKind::MagneticSensor:
            v.addInt(truncate(static_cast<const QCompassReading&>(reading).azimuth()));
            v.addInt(kMagneticNorthSecondValue);
            break;
        case SensorKind::Magnetometer: {
            const auto& r = static_cast<const QMagnetometerReading&>(reading);
            // One tesla is 10^7 units of 0.1 microtesla, so a field of 0.00005 T becomes 0.00005 ×
            // 10^7 = 500.
            v.addInt(truncate(r.x() * kMagneticUnitsPerTesla));
            v.addInt(truncate(r.y() * kMagneticUnitsPerTesla));
            v.addInt(truncate(r.z() * kMagneticUnitsPerTesla));
            // A calibration level of 0.5 becomes 0.5 × 3 = 1.5, truncated to 1; the full level 1.0
            // gives 3.
            v.addInt(truncate(r.calibrationLevel() * kCalibrationSteps));
            break;
        }
        case SensorKind::Proximity:
            // Close gives 1 and anything else 2, so no reading yields 0.
            v.addInt(static_cast<const QProximityReading&>(reading).close() ? 1 : 2);
            break;
        case SensorKind::AmbientLight:
            v.addInt(lightValue(static_cast<const QAmbientLightReading&>(reading).lightLevel()));
            break;
    }
    return v;
}

// NaN is checked first because every comparison with NaN is false and it would otherwise reach the
// cast. For example, 3.9 gives 3, -3.9 gives -3, and 1e12 gives the int maximum.
TInt32 truncate(double value) {
    if (std::isnan(value)) return 0;
    if (value >= double(std::numeric_limits<TInt32>::max())) return std::numeric_limits<TInt32>::max();
    if (value <= double(std::numeric_limits<TInt32>::min())) return std::numeric_limits<TInt32>::min();
    return TInt32(value);
}

// 9.80665 m/s^2 gives exactly 1.0 before the fixed-point conversion and -19.6133 gives -2.0;
// ORaw::fromDouble does the conversion to the 32.32 format.
TInt64 gravities(double metresPerSecondSquared) {
    const double value = metresPerSecondSquared / kStandardGravity;
    return std::isnan(value) ? 0 : ORaw::fromDouble(value);
}

}  // namespace SensorReadings
