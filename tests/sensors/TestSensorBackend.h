#pragma once
// Sensor backends under the test's control: one per sensor type, registered
// with Qt's sensor manager as the default, so that the sensors the extension
// creates read what the test publishes. Plugins are not loaded, so no other
// backend takes part.
#include <QAccelerometer>
#include <QAmbientLightSensor>
#include <QCompass>
#include <QMagnetometer>
#include <QOrientationSensor>
#include <QProximitySensor>
#include <QRotationSensor>
#include <QSensorBackend>
#include <QSensorBackendFactory>
#include <QSensorManager>
#include <functional>
#include <map>

class TestSensorBackend final : public QSensorBackend {
public:
    explicit TestSensorBackend(QSensor* sensor) : QSensorBackend(sensor) {
        const QByteArray type = sensor->type();
        if (type == QAccelerometer::type) mReading = setReading<QAccelerometerReading>(nullptr);
        if (type == QOrientationSensor::type) mReading = setReading<QOrientationReading>(nullptr);
        if (type == QRotationSensor::type) mReading = setReading<QRotationReading>(nullptr);
        if (type == QCompass::type) mReading = setReading<QCompassReading>(nullptr);
        if (type == QMagnetometer::type) mReading = setReading<QMagnetometerReading>(nullptr);
        if (type == QProximitySensor::type) mReading = setReading<QProximityReading>(nullptr);
        if (type == QAmbientLightSensor::type) mReading = setReading<QAmbientLightReading>(nullptr);
        addDataRate(1, 100);
        latest()[type] = this;
    }
    ~TestSensorBackend() override {
        for (auto& entry : latest())
            if (entry.second == this) entry.second = nullptr;
    }
    void start() override {}
    void stop() override {}

    // Sets the device reading of the newest backend of the sensor's type and
    // makes it the sensor's current reading.
    template <class Reading>
    static void publish(const QByteArray& type, const std::function<void(Reading&)>& set) {
        TestSensorBackend* backend = latest()[type];
        ASSERT_NE(backend, nullptr) << type.constData();
        set(*static_cast<Reading*>(backend->mReading));
        backend->newReadingAvailable();
    }

    static const char* const* types() {
        static const char* const kTypes[] = {QAccelerometer::type, QOrientationSensor::type, QRotationSensor::type,
                                             QCompass::type,       QMagnetometer::type,      QProximitySensor::type,
                                             QAmbientLightSensor::type, nullptr};
        return kTypes;
    }
    static QByteArray identifier(const char* type) { return QByteArray("test.") + type; }

    // Registers a backend for every type (once per process).
    static void registerAll() {
        qputenv("QT_SENSORS_LOAD_PLUGINS", "0");
        for (const char* const* type = types(); *type; ++type) registerFor(*type);
    }
    static void registerFor(const char* type) {
        static Factory factory;
        if (QSensorManager::isBackendRegistered(type, identifier(type))) return;
        QSensorManager::registerBackend(type, identifier(type), &factory);
        QSensorManager::setDefaultBackend(type, identifier(type));
    }
    static void unregisterFor(const char* type) { QSensorManager::unregisterBackend(type, identifier(type)); }

private:
    class Factory final : public QSensorBackendFactory {
    public:
        QSensorBackend* createBackend(QSensor* sensor) override { return new TestSensorBackend(sensor); }
    };
    static std::map<QByteArray, TestSensorBackend*>& latest() {
        static std::map<QByteArray, TestSensorBackend*> backends;
        return backends;
    }

    QSensorReading* mReading = nullptr;
};
