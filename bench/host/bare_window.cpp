// The least a Qt program does to put one full-screen window on the screen and
// paint it: the yardstick for the runtime's start-up. It writes "painted" to
// standard error after its first paint and keeps running.
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <cstdio>

namespace {

class Window : public QWidget {
public:
    Window() { setAttribute(Qt::WA_OpaquePaintEvent, true); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (mPainted) return;
        mPainted = true;
        std::fputs("painted\n", stderr);
        std::fflush(stderr);
    }

private:
    bool mPainted = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window window;
    window.showFullScreen();
    if (QScreen* screen = window.screen()) window.setGeometry(screen->geometry());
    return app.exec();
}
