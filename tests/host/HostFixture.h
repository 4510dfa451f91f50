#pragma once
// The main view on the offscreen platform, over an application directory in a
// temporary directory. An application is either a real image run by the
// view's own machine, or a recording stand-in that logs every call the view
// makes on the application interface.
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ApplicationInterface.h"
#include "Assembler.h"
#include "FileFixture.h"
#include "Heap.h"
#include "ImageModel.h"
#include "MainView/MainView.h"

inline void ensureGuiApplication() {
    static int argc = 1;
    static char name[] = "test_host";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// An application interface that records what the view delivers, with a heap
// of its own for the view's orientation manager and canvases.
class RecordingApplication : public ApplicationInterface {
public:
    std::vector<std::string> calls;
    // Runs on every draw with the canvas handle.
    std::function<void(TInt32 canvas)> onDraw;

    void drawGl() override { calls.push_back("drawGl"); }
    void runMain() override { calls.push_back("main"); }
    void draw(TInt32 canvas) override {
        calls.push_back("draw");
        if (onDraw) onDraw(canvas);
    }
    void key(TInt32 keyCode, TInt32 scanCode, TInt32 modifiers, const CAppsString& text, bool pressed) override {
        (void)scanCode;
        calls.push_back(std::string(pressed ? "pressed " : "released ") + std::to_string(keyCode) + " " +
                        std::to_string(modifiers) + " '" + text.toUtf8String() + "'");
    }
    void pointer(TInt32 type, TInt32 x, TInt32 y, TInt32 modifiers) override {
        calls.push_back("pointer " + std::to_string(type) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(modifiers));
    }
    void systemTimerEvent(TInt32) override { calls.push_back("timer"); }
    void orientationChanged(TInt32, TInt32) override { calls.push_back("orientation"); }
    void foreground() override { calls.push_back("foreground"); }
    void background() override { calls.push_back("background"); }
    void exit() override { calls.push_back("exit"); }
    VMHeap* vmHeap() override { return &heap; }
    void touches(const Vec<Touch>& points, TInt32 phase) override {
        std::string text = "touches " + std::to_string(phase);
        for (const Touch& t : points)
            text += " [" + std::to_string(t.id()) + " " + std::to_string(t.x()) + " " + std::to_string(t.y()) + " " +
                    std::to_string(t.state()) + "]";
        calls.push_back(text);
    }
    bool isIdle() override { return true; }

    std::vector<std::string> take() {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

private:
    Vec<Vec<int>> mReferenceOffsets;
    Vec<Vec<int>> mArrayOffsets;
    Vec<Vec<char>> mArrayFlags;

public:
    VMHeap heap{nullptr, mReferenceOffsets, mArrayOffsets, mArrayFlags};
};

class HostFixture : public FileFixture {
protected:
    void SetUp() override {
        ensureGuiApplication();
        FileFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(qpath("app")));
        view = std::make_unique<MainView>(path("app"), errorOutput);
        view->resize(854, 480);
    }
    void TearDown() override {
        recorder.onDraw = nullptr;  // it may refer to a test's locals
        view.reset();
        FileFixture::TearDown();
    }

    // The view drives the recording stand-in.
    void attachRecorder() { view->attachApplication(recorder); }

    // Writes the image assembled from `text` and starts it as the entry does.
    void startApplication(const std::string& text) {
        writeImageFile("app/index.mcb", text);
        std::ostringstream errors;
        ASSERT_TRUE(view->startApplication(errors)) << errors.str();
    }
    void writeImageFile(const QString& relative, const std::string& text) {
        const std::vector<uint8_t> bytes = McbImage::writeImage(McbImage::assemble(text));
        writeFile(relative, QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
    }

    // Shows the window and paints it once, synchronously.
    QImage paintAndGrab() {
        if (!view->isVisible()) {
            view->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        }
        view->QWidget::repaint();
        return view->screen()->grabWindow(view->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The log lines written since the last call, without their "LOG: " prefix.
    std::vector<std::string> takeLog() {
        std::vector<std::string> lines;
        std::istringstream in(errorOutput.str());
        std::string line;
        while (std::getline(in, line)) lines.push_back(line.rfind("LOG: ", 0) == 0 ? line.substr(5) : line);
        errorOutput.str("");
        return lines;
    }

    std::ostringstream errorOutput;
    RecordingApplication recorder;
    std::unique_ptr<MainView> view;
};
