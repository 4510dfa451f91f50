// The window's painting: the canvas handed to the draw callback, drawn
// straight in landscape and rotated in portrait, and kept where the
// application does not draw again.
#include <gtest/gtest.h>

#include <QPaintEngine>
#include <QScreen>
#include <QTest>

#include "BitmapHandle.h"
#include "GraphicsContainer.h"
#include "HostFixture.h"

namespace {

// Opaque ARGB values, comparable with pixels of the RGB32 grab, whose alpha is always 0xFF.
constexpr TUint32 kBlue = 0xFF0000FF;
constexpr TUint32 kRed = 0xFFFF0000;
constexpr TUint32 kGreen = 0xFF00FF00;

class PaintTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        attachRecorder();
    }

    // The container of a canvas handle (kind 1).
    GraphicsContainer& canvasOf(TInt32 handle) {
        // A canvas handle's entry holds its kind in word 0 and the container's heap reference in
        // word 1.
        const TInt32* words = recorder.heap.liveEntry(handle)->words();
        EXPECT_EQ(words[0], 1);
        return *recorder.heap.object<GraphicsContainer>(words[1], BitmapHandle::kContainerHeapType);
    }

    static TUint32 at(const QImage& image, int x, int y) { return image.pixel(x, y); }
};

TEST_F(PaintTest, TheCanvasIsDrawnStraightInLandscapeAndRotatedInPortrait) {
    recorder.onDraw = [this](TInt32 handle) {
        GraphicsContainer& canvas = canvasOf(handle);
        canvas.clear(kBlue);
        canvas.fillRect(10, 20, 30, 40, kRed);  // canvas x 10..39, y 20..59
    };
    QImage image = paintAndGrab();
    ASSERT_EQ(image.size(), QSize(854, 480));
    EXPECT_EQ(at(image, 5, 5), kBlue);
    EXPECT_EQ(at(image, 10, 20), kRed);
    EXPECT_EQ(at(image, 39, 59), kRed);
    EXPECT_EQ(at(image, 40, 59), kBlue);
    EXPECT_EQ(at(image, 39, 60), kBlue);
    EXPECT_EQ(at(image, 853, 479), kBlue);

    // Portrait: canvas point (cx, cy) is window point (cy, 480 - cx).
    view->setOrientation(OrientationPortrait);
    image = paintAndGrab();
    const int h = 480;
    EXPECT_EQ(at(image, 20, h - 10 - 1), kRed);  // the canvas pixel (10, 20) covers (20, h - 11)
    EXPECT_EQ(at(image, 59, h - 39 - 1), kRed);  // and (39, 59)
    // Window (20, 470) is canvas (9, 20), one column left of the rectangle.
    EXPECT_EQ(at(image, 20, h - 10), kBlue);
    EXPECT_EQ(at(image, 60, h - 39 - 1), kBlue);
    // Window (19, 460) is canvas (20, 19), one row above the rectangle.
    EXPECT_EQ(at(image, 19, h - 20), kBlue);
    EXPECT_EQ(at(image, 5, 5), kBlue);
}

// The second draw fills only a green square, yet the red and blue of the first draw survive, so
// the canvas keeps its pixels between paints.
TEST_F(PaintTest, WhatIsNotDrawnAgainKeepsItsPixels) {
    bool again = false;
    recorder.onDraw = [&](TInt32 handle) {
        GraphicsContainer& canvas = canvasOf(handle);
        if (!again) {
            canvas.clear(kBlue);
            canvas.fillRect(10, 20, 30, 40, kRed);
        } else {
            canvas.fillRect(100, 100, 10, 10, kGreen);
        }
    };
    paintAndGrab();
    again = true;
    const QImage image = paintAndGrab();
    EXPECT_EQ(at(image, 15, 25), kRed);
    EXPECT_EQ(at(image, 105, 105), kGreen);
    EXPECT_EQ(at(image, 300, 300), kBlue);
}

TEST_F(PaintTest, RepaintRequestsAreInCanvasCoordinates) {
    struct Case {
        TInt32 orientation;
        QRect canvas;
        QRect window;
    };
    // In portrait, canvas (10, 20, 30, 40) becomes window x = 20, y = 480 - 10 - 30 = 440, width
    // 40, height 30: the width and height swap.
    const Case cases[] = {
        {OrientationLandscape, QRect(10, 20, 30, 40), QRect(10, 20, 30, 40)},
        {OrientationPortrait, QRect(10, 20, 30, 40), QRect(20, 480 - 10 - 30, 40, 30)},
    };
    QRegion painted;
    recorder.onDraw = [&](TInt32 handle) {
        // The region Qt paints is the window painter's system clip.
        painted = canvasOf(handle).painter().paintEngine()->systemClip();
    };
    for (const Case& c : cases) {
        view->setOrientation(c.orientation);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Handles the paints that showing queued before the request is made.
        QApplication::processEvents();
        view->repaint(c.canvas.x(), c.canvas.y(), c.canvas.width(), c.canvas.height());
        QApplication::processEvents();
        EXPECT_EQ(painted.boundingRect(), c.window) << c.orientation;
    }
}

TEST_F(PaintTest, TheContainerIsEndedWhenTheDrawCallbackReturns) {
    TInt32 container = 0;
    recorder.onDraw = [&](TInt32 handle) {
        // Word 1 is kept so the container can be looked up again after the callback has returned.
        container = recorder.heap.liveEntry(handle)->words()[1];
        EXPECT_TRUE(canvasOf(handle).isActive());
    };
    paintAndGrab();
    ASSERT_NE(container, 0);
    GraphicsContainer& canvas = *recorder.heap.object<GraphicsContainer>(container, BitmapHandle::kContainerHeapType);
    EXPECT_FALSE(canvas.isActive());
    canvas.fillRect(0, 0, 10, 10, kRed);  // does nothing
    canvas.end();                         // a second end is harmless
}

}  // namespace
