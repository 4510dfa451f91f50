#pragma once
// ScreenBlankingController: while the application asks for the display to
// stay lit, a repeating 9-second timer asks the platform each time to postpone
// blanking. There is one controller per process, made on first use.
#include <QObject>

class QTimer;

class ScreenBlankingController : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 9000;

    // The process's controller, created on the first call and kept until the
    // process ends.
    static ScreenBlankingController& instance();

    // Non-zero: start the timer unless it runs; zero: stop it if there is one.
    void setScreenBlanking(bool keepLit);

    // The timer, null until blanking was first suppressed.
    const QTimer* blankingTimer() const { return mTimer; }

public slots:
    // The platform's request to postpone blanking would be made here; this
    // system has no such request to make.
    void pauseBlanking() {}

private:
    ScreenBlankingController() = default;
    QTimer* mTimer = nullptr;
};
