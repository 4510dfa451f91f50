// The sensor extension over test backends: every sensor's conversion of its
// readings, the 50 ms poll, registration rules, observers kept alive by the
// extension, and a machine without the sensor.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cmath>
#include <limits>

#include "InterpreterTestSupport.h"
#include "TestSensorBackend.h"
#include "sensorsDLL.h"

namespace {

// Opcode numbers passed to callDllNative; 0, 18 and 200 are expected to be refused in
// RegistrationRules.
enum SensorOp : unsigned {
    kAccelerometerStart = 1,
    kAccelerometerStop = 2,
    kOrientationStart = 3,
    kOrientationStop = 4,
    kRotationStart = 5,
    kMagneticNorthStart = 7,
    kMagnetometerStart = 9,
    kReadX = 11,
    kReadY = 12,
    kReadZ = 13,
    kProximityStart = 14,
    kProximityStop = 15,
    kAmbientLightStart = 16,
};

// One observer class whose methods report the observer's id (its word 1) and
// then every argument; a fixed-point argument is a box whose low and high
// words are reported in that order. A faulty proximity observer reads from a
// wild address.
const char* const kObservers = R"(
image "observers"
virtual "<*accelerometerobserver>.handle accelerometer event<*fixed><*fixed><*fixed>"
  entry Observer fixed3 fixed3
virtual "<*orientationobserver>.handle orientation event<int>"
  entry Observer int1 int1
virtual "<*rotationobserver>.handle rotation event<int><int><int>"
  entry Observer int3 int3
virtual "<*magneticnorthobserver>.handle magnetic north event<int><int>"
  entry Observer int2 int2
virtual "<*magnetometerobserver>.handle magnetometer event<int><int><int><int>"
  entry Observer int4 int4
virtual "<*proximityobserver>.handle proximity event<int>"
  entry Observer int1 int1
  entry Faulty faulty faulty
virtual "<*ambientlightobserver>.handle ambient light event<int>"
  entry Observer int1 int1
class Observer
class Faulty
method int1 params 2
method int2 params 3
method int3 params 4
method int4 params 5
method fixed3 params 4
method faulty params 2

int1:
  PUSH_SLOT8 -3
  FIELD_ADDR8 1
  DEREF
  NATIVE Debug 1
  PUSH_SLOT8 -2
  NATIVE Debug 1
  RETURN 0 3
int2:
  PUSH_SLOT8 -4
  FIELD_ADDR8 1
  DEREF
  NATIVE Debug 1
  PUSH_SLOT8 -3
  NATIVE Debug 1
  PUSH_SLOT8 -2
  NATIVE Debug 1
  RETURN 0 4
int3:
  PUSH_SLOT8 -5
  FIELD_ADDR8 1
  DEREF
  NATIVE Debug 1
  PUSH_SLOT8 -4
  NATIVE Debug 1
  PUSH_SLOT8 -3
  NATIVE Debug 1
  PUSH_SLOT8 -2
  NATIVE Debug 1
  RETURN 0 5
int4:
  PUSH_SLOT8 -6
  FIELD_ADDR8 1
  DEREF
  NATIVE Debug 1
  PUSH_SLOT8 -5
  NATIVE Debug 1
  PUSH_SLOT8 -4
  NATIVE Debug 1
  PUSH_SLOT8 -3
  NATIVE Debug 1
  PUSH_SLOT8 -2
  NATIVE Debug 1
  RETURN 0 6
faulty:
  PUSH_I32 12345
  DEREF
  NATIVE Debug 1
  RETURN 0 3
fixed3:
  PUSH_SLOT8 -5
  FIELD_ADDR8 1
  DEREF
  NATIVE Debug 1
  PUSH_SLOT8 -4
  DEREF
  NATIVE Debug 1
  PUSH_SLOT8 -4
  FIELD_ADDR8 1
  DEREF
  NATIVE Debug 1
  PUSH_SLOT8 -3
  DEREF
  NATIVE Debug 1
  PUSH_SLOT8 -3
  FIELD_ADDR8 1
  DEREF
  NATIVE Debug 1
  PUSH_SLOT8 -2
  DEREF
  NATIVE Debug 1
  PUSH_SLOT8 -2
  FIELD_ADDR8 1
  DEREF
  NATIVE Debug 1
  RETURN 0 5
)";

// 1.0 in the 32.32 fixed-point form of the accelerometer values: one standard gravity converts to
// this value.
constexpr TInt64 kOne = TInt64(1) << 32;
// Fixed values beyond the representable range saturate to these limits, as the case with ±1e12
// expects.
constexpr TInt64 kFixedMax = std::numeric_limits<TInt64>::max();
constexpr TInt64 kFixedMin = std::numeric_limits<TInt64>::min();
constexpr TInt32 kIntMax = std::numeric_limits<TInt32>::max();
constexpr TInt32 kIntMin = std::numeric_limits<TInt32>::min();
// Standard gravity in m/s²; a reading of kG converts to kOne and -kG/2 to -kOne/2.
constexpr double kG = 9.80665;

// The two words a fixed value is reported as.
std::vector<TInt32> fixedWords(std::initializer_list<TInt64> values) {
    std::vector<TInt32> words;
    for (TInt64 v : values) {
        // Low word first, then high word, the order in which fixed3 reports a box; for example
        // kOne/2 is 0x80000000, giving the words -2147483648 and 0.
        words.push_back(TInt32(TUint32(TUint64(v))));
        words.push_back(TInt32(TUint32(TUint64(v) >> 32)));
    }
    return words;
}

// One application object for the whole test program, made on the first call and kept in a static.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "test_sensors";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

class Sensors : public ::testing::Test {
protected:
    // Backends are registered once per suite, before any fixture's extension creates a sensor.
    static void SetUpTestSuite() {
        application();
        TestSensorBackend::registerAll();
    }

    void SetUp() override {
        // Each test loads the observer image afresh and binds a new extension to this machine.
        vm.loadImage(assembleText(kObservers));
        extension = std::make_unique<sensorsDLL>();
        extension->setContext(&vm, nullptr);
    }
    // The extension goes before the machine whose heap holds its observers.
    void TearDown() override { extension.reset(); }

    // A new observer object whose id is `id` (of the faulty class when `faulty`).
    TInt32 observer(TInt32 id, bool faulty = false) {
        // Two words: word 0 holds the class number, word 1 the id that each observer method
        // reports first.
        const TInt32 object = vm.heap().allocateWords(2, GC_CODE_CLASS_OBJECT);
        // The image's two classes are the last ones.
        HeapEntry::ofReference(object)->words()[0] = vm.highestClassNumber() - (faulty ? 0 : 1);
        HeapEntry::ofReference(object)->words()[1] = id;
        return object;
    }

    // Calls an opcode with the arguments pushed; returns what it left above them.
    std::vector<TInt32> call(unsigned op, std::initializer_list<TInt32> arguments) {
        VMState& s = vm.state();
        s.stackTop = -1;
        // The stack is reset so the opcode sees only these arguments, the last one on top.
        for (TInt32 a : arguments) s.stack[++s.stackTop] = a;
        extension->callDllNative(&s, op);
        return std::vector<TInt32>(s.stack, s.stack + s.stackTop + 1);
    }
    TInt64 read(unsigned op) {
        const std::vector<TInt32> words = call(op, {});
        EXPECT_EQ(words.size(), 2u);
        // Rebuilds the value from the two words a read leaves, low word below the high word; any
        // other word count is a failure and gives 0.
        return words.size() == 2 ? TInt64((TUint64(TUint32(words[1])) << 32) | TUint32(words[0])) : 0;
    }
    PolledSensor& sensor(SensorKind kind) {
        // Used after a start or a read has created the sensor of that kind.
        PolledSensor* s = extension->sensor(kind);
        EXPECT_NE(s, nullptr);
        return *s;
    }
    // The reports since the last call.
    std::vector<TInt32> reports() {
        std::vector<TInt32> r;
        // Swapping empties vm.reported, so each call returns only what was reported since the
        // previous one.
        r.swap(vm.reported);
        return r;
    }
    static void runEventLoop(int ms) {
        // A single-shot timer quits the local loop after `ms`, so the polling timers fire
        // meanwhile.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // reported collects the words the observer methods pass to Debug 1, read back through
    // reports().
    TestMachine vm;
    std::unique_ptr<sensorsDLL> extension;
};

using Set = std::function<void()>;
template <class Reading>
Set reading(const char* type, std::function<void(Reading&)> set) {
    // The returned action publishes a reading when it is called, not when it is built, so cases
    // can be listed first and applied one at a time.
    return [type, set] { TestSensorBackend::publish<Reading>(type, set); };
}
Set acceleration(double x, double y, double z) {
    return reading<QAccelerometerReading>(QAccelerometer::type, [=](QAccelerometerReading& r) {
        r.setX(x);
        r.setY(y);
        r.setZ(z);
    });
}
Set orientation(QOrientationReading::Orientation o) {
    return reading<QOrientationReading>(QOrientationSensor::type,
                                        [=](QOrientationReading& r) { r.setOrientation(o); });
}
Set rotation(double x, double y, double z) {
    // Euler angles in degrees; the cases expect them truncated toward zero, saturated beyond the
    // int range and NaN as 0.
    return reading<QRotationReading>(QRotationSensor::type, [=](QRotationReading& r) { r.setFromEuler(x, y, z); });
}
Set azimuth(double degrees) {
    // The cases expect the azimuth truncated to whole degrees (359.99 gives 359), followed by 1.
    return reading<QCompassReading>(QCompass::type, [=](QCompassReading& r) { r.setAzimuth(degrees); });
}
Set magneticField(double x, double y, double z, double calibration) {
    return reading<QMagnetometerReading>(QMagnetometer::type, [=](QMagnetometerReading& r) {
        r.setX(x);
        r.setY(y);
        r.setZ(z);
        // Fields are in tesla and reported in units of 0.1 microtesla: 48.5e-6 gives 485 and
        // -2.09e-7 gives -2.09, truncated to -2; calibration 0.7 reports 2 and 1.0 reports 3.
        r.setCalibrationLevel(calibration);
    });
}
Set proximity(bool close) {
    return reading<QProximityReading>(QProximitySensor::type, [=](QProximityReading& r) { r.setClose(close); });
}
Set light(QAmbientLightReading::LightLevel level) {
    return reading<QAmbientLightReading>(QAmbientLightSensor::type,
                                         [=](QAmbientLightReading& r) { r.setLightLevel(level); });
}

TEST_F(Sensors, EveryReadingReachesTheObserverConverted) {
    const double nan = std::nan("");
    const struct {
        const char* what;
        SensorKind kind;
        Set set;
        std::vector<TInt32> values;
    } cases[] = {
        {"lying flat", SensorKind::Accelerometer, acceleration(0, 0, kG), fixedWords({0, 0, kOne})},
        {"negative and fractional", SensorKind::Accelerometer, acceleration(-kG / 2, -2.5 * kG, 0.25 * kG),
         fixedWords({-kOne / 2, -5 * kOne / 2, kOne / 4})},
        {"beyond the fixed range, and NaN", SensorKind::Accelerometer, acceleration(1e12, -1e12, nan),
         fixedWords({kFixedMax, kFixedMin, 0})},
        {"orientation undefined", SensorKind::Orientation, orientation(QOrientationReading::Undefined), {0}},
        {"orientation top up", SensorKind::Orientation, orientation(QOrientationReading::TopUp), {1}},
        {"orientation face down", SensorKind::Orientation, orientation(QOrientationReading::FaceDown), {6}},
        {"rotation truncates toward zero", SensorKind::Rotation, rotation(12.9, -12.9, 0.4), {12, -12, 0}},
        {"rotation beyond the int range, and NaN", SensorKind::Rotation, rotation(1e10, -1e10, nan),
         {kIntMax, kIntMin, 0}},
        {"magnetic north", SensorKind::MagneticSensor, azimuth(359.99), {359, 1}},
        {"magnetic north at zero", SensorKind::MagneticSensor, azimuth(0), {0, 1}},
        {"magnetometer in 0.1 microtesla", SensorKind::Magnetometer, magneticField(48.5e-6, -2.09e-7, 0, 0.7),
         {485, -2, 0, 2}},
        {"magnetometer fully calibrated, extreme field", SensorKind::Magnetometer, magneticField(1000.0, -1000.0, 0, 1.0),
         {kIntMax, kIntMin, 0, 3}},
        {"proximity close", SensorKind::Proximity, proximity(true), {1}},
        {"proximity far", SensorKind::Proximity, proximity(false), {2}},
        {"light undefined", SensorKind::AmbientLight, light(QAmbientLightReading::Undefined), {0}},
        {"light dark", SensorKind::AmbientLight, light(QAmbientLightReading::Dark), {20}},
        {"light twilight", SensorKind::AmbientLight, light(QAmbientLightReading::Twilight), {40}},
        {"light", SensorKind::AmbientLight, light(QAmbientLightReading::Light), {60}},
        {"light bright", SensorKind::AmbientLight, light(QAmbientLightReading::Bright), {80}},
        {"light sunny", SensorKind::AmbientLight, light(QAmbientLightReading::Sunny), {100}},
    };
    // One observer is registered with every sensor, so each case's single poll reports id 7
    // followed by that sensor's values.
    const TInt32 o = observer(7);
    // The accelerometer start takes a second argument; 0 registers the observer, while 1 registers
    // nothing, as RegistrationRules shows.
    call(kAccelerometerStart, {o, 0});
    for (unsigned op : {kOrientationStart, kRotationStart, kMagneticNorthStart, kMagnetometerStart, kProximityStart,
                        kAmbientLightStart})
        call(op, {o});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        // Calling the poll directly runs one poll without the event loop.
        sensor(c.kind).timerActivated();
        std::vector<TInt32> expected{7};
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        EXPECT_EQ(reports(), expected);
    }
}

TEST_F(Sensors, TheAccelerometerIsReadDirectlyInStandardGravities) {
    // This first read creates the accelerometer; with nothing published it reads 0.
    EXPECT_EQ(read(kReadZ), 0);  // created now; nothing published yet
    acceleration(kG, -kG / 2, 0)();
    // kG converts to kOne and -kG/2 to -kOne/2; Z was published as 0.
    EXPECT_EQ(read(kReadX), kOne);
    EXPECT_EQ(read(kReadY), -kOne / 2);
    EXPECT_EQ(read(kReadZ), 0);
    // A direct read registers nothing and starts no polling.
    EXPECT_TRUE(sensor(SensorKind::Accelerometer).observers().isEmpty());
    EXPECT_FALSE(extension->hasPendingWork());
}

TEST_F(Sensors, PollsEvery50MsToEachObserverUntilRemoved) {
    const TInt32 a = observer(1), b = observer(2);
    call(kOrientationStart, {a});
    call(kOrientationStart, {b});
    EXPECT_TRUE(extension->hasPendingWork());
    // LeftUp is reported as 3 in the checks below.
    orientation(QOrientationReading::LeftUp)();

    QElapsedTimer clock;
    clock.start();
    runEventLoop(330);
    const qint64 elapsed = clock.elapsed();
    std::vector<TInt32> r = reports();
    // Each poll reports four words, id 1 and 3, then id 2 and 3, in the order the observers were
    // registered.
    ASSERT_EQ(r.size() % 4, 0u);
    const qint64 polls = qint64(r.size() / 4);
    // Every 50 ms: at least a few polls, never more than the time allows.
    EXPECT_GE(polls, 2);
    // Polls cannot outnumber the elapsed time divided by the poll interval, so polling faster than
    // every 50 ms fails here.
    EXPECT_LE(polls, elapsed / PolledSensor::kPollIntervalMs);
    for (size_t i = 0; i < r.size(); i += 4) EXPECT_EQ(std::vector<TInt32>(r.begin() + i, r.begin() + i + 4),
                                                      (std::vector<TInt32>{1, 3, 2, 3}));

    // With b still registered, removing a keeps the sensor polling.
    call(kOrientationStop, {a});
    EXPECT_TRUE(sensor(SensorKind::Orientation).isPolling());
    runEventLoop(130);
    r = reports();
    ASSERT_FALSE(r.empty());
    // Reports come in pairs of id and value, and only b's id 2 may appear.
    for (size_t i = 0; i < r.size(); i += 2) EXPECT_EQ(r[i], 2);

    call(kOrientationStop, {b});
    // Removing the last observer stops polling and leaves no pending work, so the next 130 ms
    // report nothing.
    EXPECT_FALSE(sensor(SensorKind::Orientation).isPolling());
    EXPECT_FALSE(extension->hasPendingWork());
    runEventLoop(130);
    EXPECT_TRUE(reports().empty());
}

TEST_F(Sensors, RegisteredObserversSurviveACollection) {
    // never is created but not registered, and stopped is released by its stop, so only kept
    // should survive the collection.
    const TInt32 kept = observer(1), stopped = observer(2), never = observer(3);
    call(kProximityStart, {kept});
    call(kProximityStart, {stopped});
    call(kProximityStop, {stopped});
    vm.collectGarbage();
    EXPECT_TRUE(vm.isLive(kept));
    EXPECT_FALSE(vm.isLive(stopped));
    EXPECT_FALSE(vm.isLive(never));

    proximity(true)();
    sensor(SensorKind::Proximity).timerActivated();
    // Only kept is called: its id 1 and 1 for close.
    EXPECT_EQ(reports(), (std::vector<TInt32>{1, 1}));
    // The fixed-point boxes of a poll are garbage afterwards.
    call(kAccelerometerStart, {kept, 0});
    acceleration(0, 0, kG)();
    // The count is taken before the poll; the poll adds fixed-point boxes, and a collection brings
    // the count back to this value.
    const TInt32 entries = vm.heap().liveEntryCount();
    sensor(SensorKind::Accelerometer).timerActivated();
    EXPECT_GT(vm.heap().liveEntryCount(), entries);
    vm.collectGarbage();
    EXPECT_EQ(vm.heap().liveEntryCount(), entries);
    EXPECT_TRUE(vm.isLive(kept));
}

TEST_F(Sensors, RegistrationRules) {
    const TInt32 a = observer(1), b = observer(2);
    // Stopping before the sensor exists, or an observer never registered, changes nothing.
    call(kProximityStop, {a});
    EXPECT_EQ(extension->sensor(SensorKind::Proximity), nullptr);
    // Starting twice registers once; one stop removes it.
    call(kProximityStart, {a});
    call(kProximityStart, {a});
    // Stopping b, which was never registered, leaves a registered once despite its two starts.
    call(kProximityStop, {b});
    EXPECT_EQ(sensor(SensorKind::Proximity).observers().size(), 1);
    proximity(false)();
    sensor(SensorKind::Proximity).timerActivated();
    EXPECT_EQ(reports(), (std::vector<TInt32>{1, 2}));
    call(kProximityStop, {a});
    EXPECT_TRUE(sensor(SensorKind::Proximity).observers().isEmpty());
    EXPECT_FALSE(sensor(SensorKind::Proximity).isPolling());

    // An accelerometer start in another mode registers nothing; both
    // arguments are taken either way.
    EXPECT_TRUE(call(kAccelerometerStart, {a, 1}).empty());
    EXPECT_EQ(extension->sensor(SensorKind::Accelerometer), nullptr);
    // The read creates the sensor, so the poll below runs but has no observer to report to.
    read(kReadZ);  // creates the sensor
    acceleration(0, 0, kG)();
    sensor(SensorKind::Accelerometer).timerActivated();
    EXPECT_TRUE(reports().empty());
    EXPECT_FALSE(extension->hasPendingWork());
    // The stop also takes its argument and leaves nothing.
    EXPECT_TRUE(call(kAccelerometerStop, {a}).empty());

    // Observers must be objects.
    EXPECT_RUNTIME_ERROR(call(kOrientationStart, {0}), ErrorHandling::NullPointer);
    EXPECT_RUNTIME_ERROR(call(kOrientationStart, {12345}), ErrorHandling::Runtime);

    // Any opcode outside the handled ones gives a VM error whose message ends with the code.
    for (unsigned op : {0u, 18u, 200u}) {
        SCOPED_TRACE(op);
        EXPECT_RUNTIME_ERROR_MESSAGE(
            call(op, {}), ErrorHandling::VM,
            "VMException: Invalid opcode in sensors, code = " + std::to_string(op));
    }
}

TEST_F(Sensors, AFatalErrorInAnObserverGoesToTheFailureHandler) {
    std::vector<std::string> failures;
    // The handler collects the message of each failure in an observer method; it is cleared right
    // after the poll.
    ObserverMethod::setFailureHandler([&](const OString& message) { failures.push_back(message.toUtf8String()); });
    // The faulty observer is registered first, so it fails before the normal observer is called in
    // the same poll.
    call(kProximityStart, {observer(1, true)});
    call(kProximityStart, {observer(2)});
    proximity(true)();
    sensor(SensorKind::Proximity).timerActivated();
    ObserverMethod::setFailureHandler(nullptr);
    ASSERT_EQ(failures.size(), 1u);
    // The message must begin with "RuntimeException".
    EXPECT_EQ(failures[0].rfind("RuntimeException", 0), 0u) << failures[0];
    // No error code is left behind after the handler ran.
    EXPECT_EQ(ErrorHandling::errorCode(), 0);
    // The machine takes the next call.
    EXPECT_EQ(reports(), (std::vector<TInt32>{2, 1}));
}

TEST_F(Sensors, WithoutTheSensorPollsCallNobodyAndReadsGiveZero) {
    // Without a backend for this type the sensor is created but has no reading, so polls call
    // nobody and reads give 0; the backend is registered again at the end for later tests.
    TestSensorBackend::unregisterFor(QAccelerometer::type);
    const TInt32 a = observer(1);
    call(kAccelerometerStart, {a, 0});
    EXPECT_EQ(sensor(SensorKind::Accelerometer).platformSensor().reading(), nullptr);
    sensor(SensorKind::Accelerometer).timerActivated();
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(read(kReadX), 0);
    EXPECT_EQ(read(kReadZ), 0);
    TestSensorBackend::registerFor(QAccelerometer::type);
}

}  // namespace
