#pragma once
// MainView: the runtime's full-screen window and the host side of the system.
// It creates the client machine and starts the application, turns the window
// system's events (keys, pointer, touch, activation) into the application's
// callbacks, and serves everything the machine asks of the host.
//
// When a callback fails: a key callback's error is dropped; a pointer, touch,
// foreground or background callback's error ends the process with status 1
// after "Exit due to exception." and the message; a draw callback's error ends
// the event loop with status 1 and is reported by the entry.
#include <memory>

#include "MainViewBase.h"
#include "TouchEventSwitch.h"

class ClientVM;
class QKeyEvent;
class QMouseEvent;

class MainView : public MainViewBase, public TouchEventSwitch {
    Q_OBJECT
public:
    // The window over an application directory (absolute). Log lines go to
    // `errorStream`.
    explicit MainView(const CAppsString& applicationDirectory, std::ostream& errorStream = std::cerr);
    // Deletes the machine first: its heap stops the timers it still runs.
    ~MainView() override;

    // The application's key code for a Qt key code.
    static TInt32 applicationKeyCode(int qtKey);

    // Start-up: records the start time, creates the machine, loads the image
    // (false, with "Failed to open '<path>'" written to `errors`, when it
    // cannot be opened), runs "::global::init", sets the orientation from the
    // window's size, runs "main" and requests a repaint. Loader and
    // "::global::init" errors are thrown; an error escaping "main" ends the
    // process with status 1.
    bool startApplication(std::ostream& errors = std::cerr);
    // Drives another implementation of the application interface instead of
    // a machine of its own (tests); `application` must outlive the view.
    void attachApplication(ApplicationInterface& application);
    ClientVM* clientVM() const { return mVm.get(); }

    bool isCanvasRotated() const override;

    // Switches touch events on or off (System 15).
    void enableTouchEvents(bool enable) override;
    // The window is (or is no longer) the current application window.
    void setWindowActive(bool active);
    // The foreground state last reported to the application, for the whole
    // process: 1 foreground, 0 background (before any report).
    static TInt32 lastReportedActivity();

public slots:
    // The platform's display state: "off" or anything else.
    void displaySignal(QString state);

protected:
    void orientationChanged() override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void key(QKeyEvent* event, bool pressed);
    void pointer(QMouseEvent* event, TInt32 kind);
    void touch(QEvent* event);
    void updateActivity();

    std::unique_ptr<ClientVM> mVm;
    bool mWindowActive = false;
    bool mDisplayOn = true;
};
