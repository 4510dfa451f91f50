// Drawing surfaces, pixel by pixel on small bitmaps: rectangles, one-pixel
// lines, bitmaps with alpha, source rectangles, tiles with an offset, the
// transformed draw, clipping at the edges, the portrait canvas and the end.
#include <functional>

#include "GraphicsTestSupport.h"

#include "GraphicsContainer.h"

namespace {

// Opaque black, red, green, blue and white; kLegend gives each a character for rows(), and other
// colours show as '?'.
constexpr QRgb K = 0xFF000000, R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF;
const std::vector<std::pair<QRgb, char>> kLegend = {{K, '.'}, {R, 'r'}, {G, 'g'}, {B, 'b'}, {W, 'w'}};

class Surfaces : public ::testing::Test {
protected:
    void SetUp() override { ensureGuiApplication(); }

    // What `draw` leaves on a black bitmap of that size, as rows of the legend.
    static std::string drawn(int width, int height, const std::function<void(GraphicsContainer&)>& draw) {
        BitmapContainer target(width, height);
        target.fill(K);
        {
            // The container ends with this block, so every draw is in the bitmap before picture()
            // reads it.
            GraphicsContainer graphics(target);
            draw(graphics);
        }
        return rows(picture(target), kLegend);
    }
    // A 2 x 2 bitmap: red, green / blue, white.
    static BitmapContainer& quad() {
        // Built once on first use and shared by every later call.
        static BitmapContainer* bitmap = [] {
            auto* b = new BitmapContainer(2, 2);
            b->fill(R);
            b->setPixel(1, 0, G);
            b->setPixel(0, 1, B);
            b->setPixel(1, 1, W);
            return b;
        }();
        return *bitmap;
    }
};

TEST_F(Surfaces, OperationsDrawExactlyTheirPixels) {
    // The clipped rectangle spans x -2 to 1 and y 2 to 10, leaving columns 0-1 of rows 2-3; lines
    // include both ends, so 0,0 to 3,3 sets four pixels.
    const struct {
        const char* name;
        // The region form takes the target point, then source x, y, width and height: 1, 0, 1, 2
        // is quad's right column. Tiles start at the source offset: offset 1, 1 begins with white,
        // giving w b w over g r g.
        std::function<void(GraphicsContainer&)> draw;
        // The transformed draw centres the bitmap on the point, so 2 x 2 at 2, 2 covers rows and
        // columns 1-2; a null bitmap, width -1 and scale 0 draw nothing.
        const char* expected;
    } cases[] = {
        {"fill rectangle", [](GraphicsContainer& g) { g.fillRect(1, 1, 2, 3, R); }, "....\n.rr.\n.rr.\n.rr.\n"},
        {"clipped rectangle", [](GraphicsContainer& g) { g.fillRect(-2, 2, 4, 9, G); }, "....\n....\ngg..\ngg..\n"},
        {"clear", [](GraphicsContainer& g) { g.clear(B); }, "bbbb\nbbbb\nbbbb\nbbbb\n"},
        {"horizontal line", [](GraphicsContainer& g) { g.drawLine(0, 1, 3, 1, W); }, "....\nwwww\n....\n....\n"},
        {"diagonal line", [](GraphicsContainer& g) { g.drawLine(0, 0, 3, 3, G); }, "g...\n.g..\n..g.\n...g\n"},
        {"bitmap", [](GraphicsContainer& g) { g.drawBitmap(&quad(), 1, 2, 255); }, "....\n....\n.rg.\n.bw.\n"},
        {"clipped bitmap", [](GraphicsContainer& g) { g.drawBitmap(&quad(), -1, 3, 255); }, "....\n....\n....\ng...\n"},
        {"region", [](GraphicsContainer& g) { g.drawBitmapRegion(&quad(), 0, 0, 1, 0, 1, 2, 255); },
         "g...\nw...\n....\n....\n"},
        {"tiles", [](GraphicsContainer& g) { g.drawTiled(0, 0, 4, 3, &quad(), 0, 0, 255); }, "rgrg\nbwbw\nrgrg\n....\n"},
        {"tiles moved", [](GraphicsContainer& g) { g.drawTiled(0, 1, 3, 2, &quad(), 1, 1, 255); },
         "....\nwbw.\ngrg.\n....\n"},
        {"transformed, angle 0, scale 1",
         [](GraphicsContainer& g) { g.drawTransformed(&quad(), 2, 2, 0.0, 1.0, 1.0, 255); }, "....\n.rg.\n.bw.\n....\n"},
        {"null bitmap", [](GraphicsContainer& g) { g.drawBitmap(nullptr, 0, 0, 255); }, "....\n....\n....\n....\n"},
        {"empty region", [](GraphicsContainer& g) { g.drawBitmapRegion(&quad(), 0, 0, 0, 0, -1, 2, 255); },
         "....\n....\n....\n....\n"},
        {"zero scale", [](GraphicsContainer& g) { g.drawTransformed(&quad(), 2, 2, 0.0, 0.0, 0.0, 255); },
         "....\n....\n....\n....\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drawn(4, 4, c.draw), c.expected);
    }
}

TEST_F(Surfaces, ScaledDrawsCoverTheScaledSquareSmoothed) {
    // Smoothing blends inner pixels; the corners keep their colours.
    const std::string picture =
        drawn(4, 4, [](GraphicsContainer& g) { g.drawTransformed(&quad(), 2, 2, 0.0, 2.0, 2.0, 255); });
    // Each text row is 4 characters and a newline, so indices 0, 3, 15 and 18 are the corners.
    EXPECT_EQ(picture[0], 'r');
    EXPECT_EQ(picture[3], 'g');
    EXPECT_EQ(picture[15], 'b');
    EXPECT_EQ(picture[18], 'w');
    // At scale 2 the square covers all 4 x 4 pixels, so no black is left; blended pixels outside
    // the legend show as '?'.
    EXPECT_EQ(picture.find('.'), std::string::npos) << picture;
}

TEST_F(Surfaces, QuarterTurnMovesEveryPixel) {
    // Positive angles turn counter-clockwise on screen; pi/2 with the
    // divisor 3.141 is a hair over 90 degrees, which exact pixels survive.
    EXPECT_EQ(drawn(4, 4, [](GraphicsContainer& g) { g.drawTransformed(&quad(), 2, 2, 3.141 / 2, 1.0, 1.0, 255); }),
              "....\n.gw.\n.rb.\n....\n");
}

TEST_F(Surfaces, AlphaBlendsAgainstTheBackground) {
    BitmapContainer white(1, 1);
    white.fill(W);
    BitmapContainer target(3, 1);
    target.fill(0xFF000080);
    {
        GraphicsContainer graphics(target);
        graphics.drawBitmap(&white, 0, 0, 128);
        graphics.drawBitmap(&white, 1, 0, 0);
        graphics.drawBitmap(&white, 2, 0, 255);
    }
    // Alpha 128 moves 128/255 of the way to white: red 0 to about 128, blue 128 up by 127 * 128 /
    // 255, about 64; alpha stays 255.
    const QRgb half = target.getPixel(0, 0);
    EXPECT_NEAR(qRed(half), 128, 1);
    EXPECT_NEAR(qBlue(half), 128 + 127 * 128 / 255, 1);
    EXPECT_EQ(qAlpha(half), 255);
    // Alpha 0 leaves the background, 255 replaces it.
    EXPECT_EQ(target.getPixel(1, 0), 0xFF000080u);
    EXPECT_EQ(target.getPixel(2, 0), W);
}

TEST_F(Surfaces, ColoursConvertComponentByComponent) {
    // The word is read as alpha, red, green, blue from the top byte down.
    const QColor c = GraphicsContainer::toQColor(0x80112233);
    EXPECT_EQ(c.alpha(), 0x80);
    EXPECT_EQ(c.red(), 0x11);
    EXPECT_EQ(c.green(), 0x22);
    EXPECT_EQ(c.blue(), 0x33);
}

TEST_F(Surfaces, PortraitCanvasLandsRotatedOnTheDevice) {
    // The host's portrait transform: canvas (cx, cy) lands on (cy, height - cx).
    QImage window = solidImage(3, 2, K);
    {
        QTransform portrait;
        portrait.translate(0, window.height());
        portrait.rotate(-90);
        GraphicsContainer graphics(&window, portrait);
        graphics.fillRect(0, 0, 1, 1, R);  // canvas (0, 0) -> window (0, 1)
        graphics.fillRect(1, 2, 1, 1, G);  // canvas (1, 2) -> window (2, 0)
    }
    // A whole canvas pixel (cx, cy) fills window column cy of row height - 1 - cx: row 1 for (0,
    // 0), row 0 for (1, 2).
    EXPECT_EQ(rows(window, kLegend), "..g\nr..\n");
}

TEST_F(Surfaces, EndingTwiceIsHarmlessAndDrawingAfterwardsDoesNothing) {
    BitmapContainer target(2, 2);
    target.fill(K);
    GraphicsContainer graphics(target);
    graphics.end();
    // The second end is accepted and leaves the container inactive; the draws below change
    // nothing.
    graphics.end();
    EXPECT_FALSE(graphics.isActive());
    graphics.fillRect(0, 0, 2, 2, W);
    graphics.drawBitmap(&quad(), 0, 0, 255);
    EXPECT_EQ(rows(picture(target), kLegend), "..\n..\n");
}

TEST_F(Surfaces, ABitmapWithoutPixelsCannotBePaintedOn) {
    BitmapContainer empty(0, 5);
    // Zero width gives no pixels even with height 5, and the constructor throws a VM error.
    EXPECT_RUNTIME_ERROR(GraphicsContainer graphics(empty), ErrorHandling::VM);
    EXPECT_EQ(currentErrorMessage(), "VMException: GraphicsContainer: invalid bitmap");
}

TEST_F(Surfaces, TheContainerKeepsPaintingThePixmapItStartedOn) {
    BitmapContainer target(2, 1);
    target.fill(K);
    GraphicsContainer graphics(target);
    // A pixel write starts the cache; the container's pixmap stays alive.
    target.setPixel(0, 0, R);
    graphics.fillRect(1, 0, 1, 1, G);
    graphics.end();
    // The red written through the bitmap while the container was painting survives its end.
    EXPECT_EQ(target.getPixel(0, 0), R);
}

TEST_F(Surfaces, ABitmapDrawnOntoItselfDrawsItsPicture) {
    BitmapContainer target(2, 1);
    target.fill(K);
    target.setPixel(0, 0, R);
    {
        GraphicsContainer graphics(target);
        // The source is the bitmap being painted: its red pixel 0 is copied into pixel 1.
        graphics.drawBitmap(&target, 1, 0, 255);
    }
    EXPECT_EQ(rows(picture(target), kLegend), "rr\n");
}

}  // namespace
