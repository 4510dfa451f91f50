// The showcase in the window, driven by touches: a square labelled in the
// bitmap font follows the first finger and goes when it lifts.
#include <gtest/gtest.h>

#include <QTouchDevice>
#include <algorithm>
#include <functional>

#include "HostFixture.h"

namespace {

constexpr QRgb kBackground = 0xFF1A2530;
constexpr QRgb kTouchSquare = 0xFF40E0E0;
constexpr QRgb kBitmapText = 0xFFFFE040;

class ShowcaseTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        const QDir example(MCB_SHOWCASE_EXAMPLE_DIR);
        for (const char* file : {"index.mcb", "font.png"})
            ASSERT_TRUE(QFile::copy(example.filePath(file), qpath(QString("app/") + file))) << file;
        writeFile("app/settings.xml", "<settings speed=\"0\"/>");  // the block stays put
        std::ostringstream errors;
        ASSERT_TRUE(view->startApplication(errors)) << errors.str();
    }
    QImage frame() {
        QCoreApplication::processEvents();
        return paintAndGrab();
    }
    // How many pixels of the box (x, y, w, h) have the colour.
    static int pixelsOf(const QImage& image, QRect box, QRgb colour) {
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) n += image.pixel(x, y) == colour;
        return n;
    }
};

TEST_F(ShowcaseTest, TheSquareFollowsTheFirstFingerUntilItLifts) {
    QTouchDevice* device = QTest::createTouchDevice();
    QWidget* w = view.get();
    // QTest gives a point left out of an event the position (0, 0): every event
    // lists both fingers where they are.
    const QRect first(500 - 15, 300 - 15, 30, 30), moved(600 - 15, 200 - 15, 30, 30);
    const QPoint second(100, 450);
    const QRect firstLabel(524, 292, 40, 19);  // "touch" beside the square
    const int squareArea = 30 * 30;
    EXPECT_EQ(pixelsOf(frame(), first, kTouchSquare), 0);

    struct Step {
        const char* what;
        std::function<void()> act;
        bool atFirst, atMoved;
    };
    const Step steps[] = {
        {"press", [&] { QTest::touchEvent(w, device).press(0, first.center(), w); }, true, false},
        {"second finger", [&] { QTest::touchEvent(w, device).move(0, first.center(), w).press(1, second, w); }, true,
         false},
        {"move", [&] { QTest::touchEvent(w, device).move(0, moved.center(), w).move(1, second, w); }, false, true},
        {"lift", [&] { QTest::touchEvent(w, device).release(0, moved.center(), w).release(1, second, w); }, false,
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        const QImage image = frame();
        EXPECT_EQ(pixelsOf(image, first, kTouchSquare), step.atFirst ? squareArea : 0);
        EXPECT_EQ(pixelsOf(image, moved, kTouchSquare), step.atMoved ? squareArea : 0);
        const int labelPixels = pixelsOf(image, firstLabel, kTouchSquare);
        EXPECT_TRUE(step.atFirst ? labelPixels > 5 : labelPixels == 0) << labelPixels;
    }
    const std::vector<std::string> log = takeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "touches begin"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "touches end"), 1);
}

// The line in the bitmap font is drawn in its colour; without font.png the
// application still runs and leaves the line out.
TEST_F(ShowcaseTest, TextInTheBitmapFontNeedsTheFontImage) {
    const QRect line(20, 420, 320, 20);
    EXPECT_GT(pixelsOf(frame(), line, kBitmapText), 40);

    view.reset();
    ASSERT_TRUE(QFile::remove(qpath("app/font.png")));
    view = std::make_unique<MainView>(path("app"), errorOutput);
    view->resize(854, 480);
    std::ostringstream errors;
    ASSERT_TRUE(view->startApplication(errors)) << errors.str();
    const QImage image = frame();
    EXPECT_EQ(pixelsOf(image, line, kBitmapText), 0);
    EXPECT_EQ(pixelsOf(image, line, kBackground), line.width() * line.height());
}

}  // namespace
