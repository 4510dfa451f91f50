/*
 * Turns Qt input and window events into calls on the application interface, and starts the machine
 * behind that interface. startApplication creates the machine, attaches it and runs its startup in
 * a fixed order. The key, mouse, touch and activity handlers each return at once while no
 * interface is set. Errors escaping pointer, touch and activity callbacks end the process with
 * status 1, while key errors are cleared and dropped. Foreground and background are reported only
 * on a change, tracked in one value shared by every view.
 */
#include "MainView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QtDebug>
#include <cstdlib>

#include "ClientVM.h"
#include "ErrorHandling.h"
#include "Orientation/DisplayOrientationManager.h"
#include "Startup/StartupSteps.h"
#include "X11Window.h"

namespace {

// What was last reported to the application: 1 foreground, 0 background.
TInt32 sLastReportedActivity = 0;

// Application key codes.
constexpr TInt32 kOtherKey = 0x01000000;
constexpr TInt32 kReturnKey = 0x01000001;
constexpr TInt32 kBackspaceKey = 0x01000002;
constexpr TInt32 kLeftKey = 0x01000003;
constexpr TInt32 kRightKey = 0x01000004;
constexpr TInt32 kUpKey = 0x01000005;
constexpr TInt32 kDownKey = 0x01000006;

// Qt's codes Backspace (0x01000003) to Down (0x01000015).
constexpr int kFirstMappedQtKey = Qt::Key_Backspace;
// Indexed by Qt key minus Key_Backspace: Return is entry 1 and the arrows are entries 15 to 18,
// while every key between them maps to kOtherKey.
constexpr TInt32 kSpecialKeys[19] = {
    kBackspaceKey, kReturnKey, kOtherKey, kOtherKey, kOtherKey, kOtherKey, kOtherKey,
    kOtherKey,     kOtherKey,  kOtherKey, kOtherKey, kOtherKey, kOtherKey, kOtherKey,
    kOtherKey,     kLeftKey,   kUpKey,    kRightKey, kDownKey,
};
static_assert(kFirstMappedQtKey + 18 == Qt::Key_Down, "the table ends with Down");
static_assert(Qt::Key_Return == kFirstMappedQtKey + 1 && Qt::Key_Left == kFirstMappedQtKey + 15,
              "the table follows Qt's codes");

// Pointer kinds.
constexpr TInt32 kPointerPressed = 0;
constexpr TInt32 kPointerReleased = 1;
constexpr TInt32 kPointerDragged = 6;

// An error escaping a pointer, touch or activity callback ends the process.
[[noreturn]] void exitDueToException() {
    OString message;
    ErrorHandling::errorMessage(message);
    qDebug("Exit due to exception.");
    qDebug("Message: \"%s\"", message.toUtf8String().c_str());
    std::exit(1);
}

template <class Callback>
void deliverOrExit(Callback&& callback) {
    try {
        callback();
    } catch (...) {
        exitDueToException();
    }
}

}  // namespace

MainView::MainView(const CAppsString& applicationDirectory, std::ostream& errorStream)
    : MainViewBase(applicationDirectory, errorStream) {
    X11Window::markNonComposited();
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_AcceptTouchEvents, true);
}

MainView::~MainView() {
    // The machine goes first: reclaiming its timer handles stops their timers
    // in the scheduler, which lives as long as the view.
    setApplicationInterface(nullptr);
    mVm.reset();
    detachMachine();
}

TInt32 MainView::applicationKeyCode(int qtKey) {
    // Codes from space up to 0x60 pass unchanged; this range includes Qt's letter codes.
    if (qtKey >= 0x20 && qtKey <= 0x60) return qtKey;
    // The offset is unsigned, so a key below Key_Backspace wraps to a huge offset and one
    // comparison rejects both sides; Key_Left gives 15 and so kLeftKey.
    const unsigned offset = unsigned(qtKey) - unsigned(kFirstMappedQtKey);
    if (offset < sizeof kSpecialKeys / sizeof kSpecialKeys[0]) return kSpecialKeys[offset];
    return kOtherKey;
}

TInt32 MainView::lastReportedActivity() {
    return sLastReportedActivity;
}

bool MainView::startApplication(std::ostream& errors) {
    recordStartTime();
    mVm = std::make_unique<ClientVM>(*this);
    extensions().setVirtualMachine(mVm.get());
    attachApplication(*mVm);
    // A failed load returns false before global init or main runs.
    if (!StartupSteps::loadApplicationImage(*this, *mVm, errors)) return false;
    mVm->runGlobalInit();
    // The orientation is set from the widget's size before main runs.
    setInitialOrientation(width(), height());
    try {
        // An exception from main exits with status 1 without printing, unlike exitDueToException.
        mVm->runMain();
    } catch (...) {
        std::exit(1);
    }
    update();
    return true;
}

void MainView::attachApplication(ApplicationInterface& application) {
    attachMachine(application);
    setApplicationInterface(&application);
}

bool MainView::isCanvasRotated() const {
    const DisplayOrientationManager* manager = orientationManager();
    return manager && manager->orientation() == OrientationPortrait;
}

void MainView::orientationChanged() {
    update();
}

void MainView::enableTouchEvents(bool enable) {
    qDebug("enableTouchEvents %d", enable ? 1 : 0);
    setAttribute(Qt::WA_AcceptTouchEvents, enable);
}

void MainView::setWindowActive(bool active) {
    mWindowActive = active;
    updateActivity();
}

void MainView::displaySignal(QString state) {
    // Any state other than "off" counts as the display being on.
    mDisplayOn = state != QLatin1String("off");
    updateActivity();
}

void MainView::updateActivity() {
    // Foreground needs both the display on and the window active; losing either one reports
    // background once.
    const TInt32 activity = mDisplayOn && mWindowActive ? 1 : 0;
    ApplicationInterface* application = applicationInterface();
    // Returning before the update when no interface is set leaves the change pending, so the next
    // call made with an application reports it.
    if (activity == sLastReportedActivity || !application) return;
    sLastReportedActivity = activity;
    deliverOrExit([&] {
        if (activity)
            application->foreground();
        else
            application->background();
    });
}

bool MainView::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            touch(event);
            // QWidget::event ignores touch events, and an ignored touch begin
            // would turn the rest of the gesture into mouse events.
            QWidget::event(event);
            event->accept();
            return true;
        case QEvent::WindowActivate:
        case QEvent::Show:
            // Showing and activation count as active, hiding and deactivation as inactive;
            // updateActivity filters out repeats.
            setWindowActive(true);
            break;
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
            setWindowActive(false);
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void MainView::touch(QEvent* event) {
    ApplicationInterface* application = applicationInterface();
    if (!application) return;
    const auto* touchEvent = static_cast<QTouchEvent*>(event);
    Vec<Touch> points;
    // Positions are truncated to whole pixels and, unlike pointer positions, are not rotated.
    for (const QTouchEvent::TouchPoint& point : touchEvent->touchPoints())
        points.append(Touch(point.id(), TInt32(point.pos().x()), TInt32(point.pos().y()), Touch::stateOf(point.state())));
    // Only the three touch types reach here, so anything that is not Begin or Update is End.
    const TInt32 phase = event->type() == QEvent::TouchBegin    ? TouchBegin
                         : event->type() == QEvent::TouchUpdate ? TouchUpdate
                                                                : TouchEnd;
    deliverOrExit([&] { application->touches(points, phase); });
}

void MainView::key(QKeyEvent* event, bool pressed) {
    ApplicationInterface* application = applicationInterface();
    if (!application) return;
    // A key callback's error is dropped: the application keeps running.
    try {
        // The third argument is always 0, and the text is the key's typed characters, which may be
        // empty.
        application->key(applicationKeyCode(event->key()), TInt32(event->nativeScanCode()), 0,
                         CAppsString::fromQString(event->text()), pressed);
    } catch (...) {
        ErrorHandling::clear();
    }
}

void MainView::keyPressEvent(QKeyEvent* event) {
    key(event, true);
}

void MainView::keyReleaseEvent(QKeyEvent* event) {
    key(event, false);
}

void MainView::pointer(QMouseEvent* event, TInt32 kind) {
    ApplicationInterface* application = applicationInterface();
    if (!application) return;
    TInt32 x = event->x();
    TInt32 y = event->y();
    // Example: with the canvas rotated and a widget height of 480, a press at (100, 30) reaches
    // the application as (450, 100).
    if (isCanvasRotated()) {
        // The inverse of the canvas rotation.
        x = height() - event->y();
        y = event->x();
    }
    deliverOrExit([&] { application->pointer(kind, x, y, 0); });
}

void MainView::mousePressEvent(QMouseEvent* event) {
    pointer(event, kPointerPressed);
}

void MainView::mouseReleaseEvent(QMouseEvent* event) {
    pointer(event, kPointerReleased);
}

void MainView::mouseMoveEvent(QMouseEvent* event) {
    pointer(event, kPointerDragged);
}
