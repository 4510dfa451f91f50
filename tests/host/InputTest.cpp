// What the main view delivers to the application for keys, the pointer,
// touches and the window's activation, in landscape and in portrait.
#include <gtest/gtest.h>

#include <QTest>
#include <QTouchDevice>
#include <QWindow>
#include <climits>
#include <tuple>

#include "HostFixture.h"
#include "NativeDispatch.h"
#include "MainView/X11Window.h"

namespace {

using Calls = std::vector<std::string>;

class InputTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        attachRecorder();
    }
    // Clears the calls made while switching orientation, so a test's later expectations hold only
    // what its own input caused.
    void setPortrait() {
        view->setOrientation(OrientationPortrait);
        recorder.take();
    }
    // Delivers a bare event of the given type to the view synchronously, so its effect is in the
    // recorder as soon as this returns.
    void sendEvent(QEvent::Type type) {
        QEvent event(type);
        QApplication::sendEvent(view.get(), &event);
    }
};

// Printable Qt keys pass through unchanged: 0x20 for Space up to 0x60 for QuoteLeft. Below that
// (0x1F), above it (0x61, BraceLeft), negative values and unlisted special keys all become
// 0x01000000. Only Return (0x01000001), Backspace (0x01000002) and the four arrows (0x01000003 to
// 0x01000006) have codes of their own; Enter, Tab and Escape do not.
TEST(KeyMap, QtKeysBecomeTheApplicationsKeyCodes) {
    struct Case {
        int qtKey;
        TInt32 expected;
    };
    const Case cases[] = {
        {Qt::Key_Space, 0x20},          {Qt::Key_0, 0x30},
        {Qt::Key_A, 0x41},              {Qt::Key_QuoteLeft, 0x60},
        {0x61, 0x01000000},             {Qt::Key_BraceLeft, 0x01000000},
        {0x1F, 0x01000000},             {Qt::Key_Escape, 0x01000000},
        {Qt::Key_Tab, 0x01000000},      {Qt::Key_Backtab, 0x01000000},
        {Qt::Key_Backspace, 0x01000002}, {Qt::Key_Return, 0x01000001},
        {Qt::Key_Enter, 0x01000000},    {Qt::Key_Delete, 0x01000000},
        {Qt::Key_Home, 0x01000000},     {Qt::Key_End, 0x01000000},
        {Qt::Key_Left, 0x01000003},     {Qt::Key_Up, 0x01000005},
        {Qt::Key_Right, 0x01000004},    {Qt::Key_Down, 0x01000006},
        {Qt::Key_PageUp, 0x01000000},   {Qt::Key_unknown, 0x01000000},
        {-5, 0x01000000},               {INT_MIN, 0x01000000},
    };
    // On a failure the Qt key is printed in hexadecimal, the form the table is written in.
    for (const Case& c : cases)
        EXPECT_EQ(MainView::applicationKeyCode(c.qtKey), c.expected) << std::hex << c.qtKey;
}

// Modifiers are reported as 0 even while Shift is held. Shift and Escape come out as 16777216,
// which is 0x01000000, Escape keeping its text '\x1b'. Left is 16777219, which is 0x01000003.
TEST_F(InputTest, KeysCarryTheirCodeAndText) {
    QTest::keyClick(view.get(), 'a');
    // The click presses Shift, clicks 'A' and releases Shift, so a Shift press comes before the
    // 'A' pair and a Shift release after it.
    QTest::keyClick(view.get(), 'A', Qt::ShiftModifier);  // Shift itself is another key
    QTest::keyPress(view.get(), Qt::Key_Escape);
    QTest::keyClick(view.get(), Qt::Key_Left);
    EXPECT_EQ(recorder.take(),
              (Calls{"pressed 65 0 'a'", "released 65 0 'a'", "pressed 16777216 0 ''", "pressed 65 0 'A'",
                     "released 65 0 'A'", "released 16777216 0 ''", "pressed 16777216 0 '\x1b'",
                     "pressed 16777219 0 ''", "released 16777219 0 ''"}));
}

// System 15 switches the window's touch events off and on again.
TEST_F(InputTest, TheSystemNativeSwitchesTouchEvents) {
    // stackTop 0 means one argument, the flag in stack[0]; the expected -1 afterwards shows the
    // native popped it and pushed no result.
    TInt32 stack[2] = {};
    VMState state;
    state.stack = stack;
    NativeContext context;
    context.state = &state;
    // The native is given the view as its services; the cast in TouchEventsCanBeSwitchedOff shows
    // how it reaches the switch.
    context.services = view.get();
    for (const TInt32 flag : {0, 1}) {
        stack[0] = flag;
        state.stackTop = 0;
        NativeDispatcher::call(context, TInt32(NativeGroup::System), 15);
        EXPECT_EQ(state.stackTop, -1);
        EXPECT_EQ(view->testAttribute(Qt::WA_AcceptTouchEvents), flag != 0);
    }
}

// The pointer types seen here are 0 for press, 6 for move and 1 for release. In landscape the
// coordinates pass through unchanged, and the Shift modifier is reported as 0.
TEST_F(InputTest, ThePointerIsInvertedInPortrait) {
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 20));
    // Built by hand so the move carries the held left button.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &move);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(30, 40));
    EXPECT_EQ(recorder.take(), (Calls{"pointer 0 10 20 0", "pointer 6 30 40 0", "pointer 1 30 40 0"}));

    setPortrait();
    // The portrait mapping is (x, y) to (480 - y, x): (10, 20) becomes (460, 10), and (853, 0)
    // becomes (480, 853). It depends on the height still being 480.
    ASSERT_EQ(view->height(), 480);
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(853, 0));
    EXPECT_EQ(recorder.take(), (Calls{"pointer 0 460 10 0", "pointer 1 480 853 0"}));
}

// A touch event holding points (id, x, y, state).
void sendTouch(QWidget* widget, QEvent::Type type, const std::vector<std::tuple<int, int, int, Qt::TouchPointState>>& points) {
    // Static, so one touch device serves every call.
    static QTouchDevice* device = QTest::createTouchDevice();
    QList<QTouchEvent::TouchPoint> touchPoints;
    Qt::TouchPointStates states;
    for (const auto& [id, x, y, state] : points) {
        QTouchEvent::TouchPoint point(id);
        // The fractions show that positions are truncated, not rounded: 10.75 is reported as 10.
        point.setPos(QPointF(x + 0.75, y + 0.25));
        point.setState(state);
        touchPoints.append(point);
        states |= state;
    }
    QTouchEvent event(type, device, Qt::NoModifier, states, touchPoints);
    QApplication::sendEvent(widget, &event);
    EXPECT_TRUE(event.isAccepted());
}

// In portrait the touches keep their window coordinates. Phases are 1 for begin, 2 for update and
// 3 for end; the point states are reported as 1 for pressed, 2 for moved, 4 for stationary and 3
// for released.
TEST_F(InputTest, TouchesAreNotRotated) {
    setPortrait();
    sendTouch(view.get(), QEvent::TouchBegin, {{3, 10, 20, Qt::TouchPointPressed}, {4, 100, 200, Qt::TouchPointPressed}});
    sendTouch(view.get(), QEvent::TouchUpdate,
              {{3, 12, 22, Qt::TouchPointMoved}, {4, 100, 200, Qt::TouchPointStationary}});
    sendTouch(view.get(), QEvent::TouchEnd, {{3, 12, 22, Qt::TouchPointReleased}, {4, 100, 200, Qt::TouchPointReleased}});
    EXPECT_EQ(recorder.take(), (Calls{"touches 1 [3 10 20 1] [4 100 200 1]", "touches 2 [3 12 22 2] [4 100 200 4]",
                                      "touches 3 [3 12 22 3] [4 100 200 3]"}));
}

TEST_F(InputTest, AnAcceptedTouchBeginKeepsTheGestureATouch) {
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // Clears whatever showing the window reported, so only the touch calls remain.
    recorder.take();
    QWidget* w = view.get();
    QTouchDevice* device = QTest::createTouchDevice();
    QTest::touchEvent(w, device).press(0, QPoint(10, 20), w);
    QTest::touchEvent(w, device).move(0, QPoint(12, 22), w);
    QTest::touchEvent(w, device).release(0, QPoint(12, 22), w);
    const Calls calls = recorder.take();
    ASSERT_EQ(calls.size(), 3u) << ::testing::PrintToString(calls);
    // The first nine characters are "touches N", phases 1 to 3 in order, so none of the three
    // steps reached the application as a pointer call.
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].substr(0, 9), "touches " + std::to_string(i + 1));
}

TEST_F(InputTest, ActivationReportsForegroundAndBackgroundOnChangesOnly) {
    // The last report belongs to the process: begin from the background.
    sendEvent(QEvent::WindowDeactivate);
    recorder.take();
    ASSERT_EQ(MainView::lastReportedActivity(), 0);

    sendEvent(QEvent::WindowActivate);
    sendEvent(QEvent::WindowDeactivate);
    sendEvent(QEvent::WindowActivate);
    sendEvent(QEvent::WindowActivate);
    // The second activation in a row adds nothing, because only changes are reported.
    EXPECT_EQ(recorder.take(), (Calls{"foreground", "background", "foreground"}));

    // The display switching off and on counts as well; showing and hiding the
    // window do as activation does.
    view->show();
    // Already in the foreground, so showing reports nothing.
    EXPECT_EQ(recorder.take(), Calls{});
    view->displaySignal("off");
    view->displaySignal("dimmed");
    view->hide();
    view->show();
    // "off" reports background, "dimmed" counts as on and reports foreground, then hiding and
    // showing report background and foreground.
    EXPECT_EQ(recorder.take(), (Calls{"background", "foreground", "background", "foreground"}));
}

TEST_F(InputTest, NothingIsReportedBeforeTheApplicationExists) {
    // The new view replaces the fixture's view and is never given the recorder, so no event, click
    // or repaint below can reach it.
    view = std::make_unique<MainView>(path("app"), errorOutput);
    sendEvent(QEvent::WindowDeactivate);
    sendEvent(QEvent::WindowActivate);
    QTest::keyClick(view.get(), Qt::Key_A);
    QTest::mouseClick(view.get(), Qt::LeftButton);
    view->repaint(0, 0, 10, 10);
    EXPECT_EQ(recorder.take(), Calls{});
}

TEST(CurrentApplicationWindow, ThisWindowOrTheWildcardMeansForeground) {
    // The first argument is the property's value and the second the window's own: a match or
    // 0xFFFFFFFF means current, while another window or 0 does not.
    EXPECT_TRUE(X11Window::isCurrentApplication(0x2a00005, 0x2a00005));
    EXPECT_TRUE(X11Window::isCurrentApplication(0xFFFFFFFF, 0x2a00005));
    EXPECT_FALSE(X11Window::isCurrentApplication(0x2a00006, 0x2a00005));
    EXPECT_FALSE(X11Window::isCurrentApplication(0, 0x2a00005));
}

TEST_F(InputTest, TouchEventsCanBeSwitchedOff) {
    // The System native finds the switch beside the host's services.
    FrameworkServices& services = *view;
    // A cross-cast from the services interface to the switch; it succeeds because the view
    // implements both.
    TouchEventSwitch* touchSwitch = dynamic_cast<TouchEventSwitch*>(&services);
    ASSERT_NE(touchSwitch, nullptr);
    EXPECT_TRUE(view->testAttribute(Qt::WA_AcceptTouchEvents));
    touchSwitch->enableTouchEvents(false);
    EXPECT_FALSE(view->testAttribute(Qt::WA_AcceptTouchEvents));
    view->enableTouchEvents(true);
    EXPECT_TRUE(view->testAttribute(Qt::WA_AcceptTouchEvents));
}

}  // namespace
