// Bitmap fonts cut from marked images (metrics, glyph widths, packing, strips,
// colouring) and the platform font, measured and drawn.
#include "GraphicsTestSupport.h"

#include "FontImages.h"
#include "GraphicsContainer.h"
#include "NativeFont.h"
#include "VantelFont.h"

namespace {

// Fonts and pixmaps need a GUI application, so every test first makes sure the offscreen one
// exists.
class Fonts : public ::testing::Test {
protected:
    void SetUp() override { ensureGuiApplication(); }
};

TEST_F(Fonts, MarkersGiveMetricsAndGlyphs) {
    // 3 rows, column 0 marked in rows 0 and 2; markers at columns 5 and 9.
    QImage image(12, 3, QImage::Format_ARGB32);
    image.fill(0);
    image.setPixel(0, 0, kMark);
    image.setPixel(0, 2, kMark);
    image.setPixel(5, 2, kMark);
    image.setPixel(9, 2, kMark);
    // Column 0 marks row 0 (ascent 1) and row 2, the marker row, so glyphs are 2 high; markers at
    // 5 and 9 close cells 1-4 and 5-8 for characters 32 and 33.
    VantelFont font(image);
    EXPECT_EQ(font.ascent(), 1);
    EXPECT_EQ(font.height(), 2);
    EXPECT_EQ(font.fontType(), 1);
    ASSERT_EQ(font.glyphCount(), 2);
    const OString text("  !\"\x1f");
    const struct {
        TInt32 start, count, width;
    } widths[] = {{0, 1, 4}, {2, 1, 4}, {3, 1, 0}, {4, 1, 0}, {0, 5, 12}, {0, 0, 0}, {1, 100, 8}};
    for (const auto& w : widths) {
        SCOPED_TRACE(std::to_string(w.start) + "+" + std::to_string(w.count));
        EXPECT_EQ(font.stringWidth(text, w.start, w.count), w.width);
    }
    // Glyph places start at x 0, not at image column 1; only 32 and 33 have glyphs.
    EXPECT_EQ(font.glyph(32)->x, 0);
    EXPECT_EQ(font.glyph(33)->x, 4);
    EXPECT_EQ(font.glyph(34), nullptr);
    EXPECT_EQ(font.glyph(31), nullptr);
}

TEST_F(Fonts, CharactersThatFitStopAtTheFirstThatExceeds) {
    VantelFont font(singleStripFont({2, 4, {3, 5, 2}}));
    const OString text("! \"!");  // widths 5, 3, 2, 5
    const struct {
        TInt32 start, count, max, fit;
    } cases[] = {{0, 4, 100, 4}, {0, 4, 8, 2}, {0, 4, 9, 2}, {0, 4, 10, 3}, {0, 4, 4, 0},
                 {0, 4, -1, 0},  {1, 2, 5, 2}, {0, 0, 50, 0}, {2, -1, 50, 0}};
    // Running widths are 5, 8, 10, 15 and a character fits while the sum stays within the limit: 8
    // or 9 fit two, 10 three, 4 or -1 none; from index 1, 3 + 2 = 5 fits both.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.count) + " in " + std::to_string(c.max));
        EXPECT_EQ(font.charsThatFit(text, c.start, c.count, c.max), c.fit);
    }
}

TEST_F(Fonts, GlyphsArePackedIntoRowsOfTheAtlas) {
    // The first atlas row takes two 400-wide glyphs but not a third, which starts a row at y 3,
    // the glyph height; the 1200-wide glyph gets the row at y 6, making height 9.
    VantelFont font(singleStripFont({1, 3, {400, 400, 400, 1200}}));
    const struct {
        TUint16 character;
        TInt32 x, y;
    } places[] = {{32, 0, 0}, {33, 400, 0}, {34, 0, 3}, {35, 0, 6}};
    for (const auto& p : places) {
        SCOPED_TRACE(p.character);
        ASSERT_NE(font.glyph(p.character), nullptr);
        EXPECT_EQ(font.glyph(p.character)->x, p.x);
        EXPECT_EQ(font.glyph(p.character)->y, p.y);
    }
    // The glyph wider than the atlas widens it instead of running past it.
    EXPECT_EQ(font.atlas().format(), QImage::Format_Indexed8);
    EXPECT_EQ(font.atlas().width(), 1200);
    EXPECT_EQ(font.atlas().height(), 9);
}

TEST_F(Fonts, AtlasHoldsTheCoverageOfEachGlyph) {
    // Coverage i * 100 + x * 10 + y + 1 becomes the index: glyph 0 at (1, 1) is 12, glyph 1 at (0,
    // 1), atlas x 2, is 102, and x 3 is past both glyphs.
    VantelFont font(singleStripFont({1, 2, {2, 1}}, [](int i, int x, int y) { return i * 100 + x * 10 + y + 1; }));
    const QImage& atlas = font.atlas();
    EXPECT_EQ(atlas.pixelIndex(0, 0), 1);
    EXPECT_EQ(atlas.pixelIndex(1, 1), 12);
    EXPECT_EQ(atlas.pixelIndex(2, 1), 102);
    EXPECT_EQ(atlas.pixelIndex(3, 0), 0);
}

TEST_F(Fonts, AMarkerInColumnOneIsRefused) {
    QImage image = singleStripFont({1, 2, {3, 3}});
    // Column 1 is where the first cell begins, so a marker there ends a cell with no columns;
    // construction throws.
    image.setPixel(1, 2, kMark);
    EXPECT_RUNTIME_ERROR(VantelFont font(image), ErrorHandling::InvalidArgument);
}

TEST_F(Fonts, ImagesWithoutGlyphs) {
    QImage oneRow(5, 1, QImage::Format_ARGB32);
    oneRow.fill(kMark);
    QImage noMarkers(5, 3, QImage::Format_ARGB32);
    noMarkers.fill(0);
    noMarkers.setPixel(0, 2, kMark);
    for (const QImage& image : {QImage(), oneRow, noMarkers}) {
        VantelFont font(image);
        EXPECT_EQ(font.glyphCount(), 0);
        EXPECT_EQ(font.stringWidth(OString("  "), 0, 2), 0);
    }
    EXPECT_EQ(VantelFont(oneRow).height(), 0);
}

TEST_F(Fonts, StripsBelowEachOtherKeepTheirColours) {
    // H = 2: strip 0 rows 0-2 (glyphs from column 1), strip 1 rows 3-5 (from 0).
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(0xFF123400);  // blue 0: not a marker
    for (int x = 0; x < 8; ++x) {
        image.setPixel(x, 2, 0xFF000000);
        image.setPixel(x, 5, 0xFF000000);
    }
    image.setPixel(0, 0, kMark);
    image.setPixel(0, 2, kMark);
    image.setPixel(4, 2, kMark);  // glyph (1, 0, 3)
    image.setPixel(6, 2, kMark);  // glyph (4, 0, 2); columns 6-7 dropped
    image.setPixel(3, 5, kMark);  // glyph (0, 3, 3)
    image.setPixel(7, 5, kMark);  // glyph (3, 3, 4)
    VantelFont font(image);
    ASSERT_EQ(font.glyphCount(), 4);
    // Entries are image x, y and width; y is the top of the glyph's strip, 0 or 3.
    const VantelFont::CharData expected[] = {{1, 0, 3}, {4, 0, 2}, {0, 3, 3}, {3, 3, 4}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(font.glyph(TUint16(32 + i))->x, expected[i].x);
        EXPECT_EQ(font.glyph(TUint16(32 + i))->y, expected[i].y);
        EXPECT_EQ(font.glyph(TUint16(32 + i))->width, expected[i].width);
    }
    BitmapContainer target(4, 2);
    target.fill(0xFF000000);
    {
        GraphicsContainer graphics(target);
        // Character 34 is the second strip's first glyph, drawn at the origin in red.
        graphics.drawText(OString("\""), 0, 0, font, 0xFFFF0000, 0, 1);
    }
    EXPECT_EQ(target.getPixel(2, 1), 0xFF123400u);  // the image's colour, not the text's
}

TEST_F(Fonts, OneColourBuildsTheFontPixmapOnce) {
    // The space is fully covered and '!' not at all.
    VantelFont font(singleStripFont({1, 2, {2, 2}}, [](int i, int, int) { return i == 0 ? 255 : 0; }));
    BitmapContainer target(8, 2);
    target.fill(0xFF0000FF);
    {
        GraphicsContainer graphics(target);
        // The spaces fill columns 0-3 and '!' columns 4-5; this red draw builds the one pixmap
        // that the next red draw reuses.
        graphics.drawText(OString("  !"), 0, 0, font, 0xFFFF0000, 0, 3);
        graphics.drawText(OString(" "), 0, 0, font, 0xFFFF0000, 0, 1);
        EXPECT_EQ(font.pixmapBuilds(), 1);
        // Only the alpha differs from the red before, and no new pixmap is built; the green draw
        // then builds a second.
        graphics.drawText(OString(" "), 6, 0, font, 0x80FF0000, 0, 1);
        EXPECT_EQ(font.pixmapBuilds(), 1);
        graphics.drawText(OString(" "), 0, 0, font, 0xFF00FF00, 0, 1);
        EXPECT_EQ(font.pixmapBuilds(), 2);
    }
    // The green space covers the red one first drawn at the origin; columns 2-3 keep the second
    // space's red.
    EXPECT_EQ(target.getPixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(target.getPixel(2, 0), 0xFFFF0000u);
    EXPECT_EQ(target.getPixel(3, 0), 0xFFFF0000u);
    // The glyph of "!" has no coverage: the background stays.
    EXPECT_EQ(target.getPixel(5, 0), 0xFF0000FFu);
    EXPECT_EQ(target.getPixel(4, 1), 0xFF0000FFu);
    // Red at alpha 128 on blue.
    const QRgb blended = target.getPixel(6, 1);
    // 255 * 128 / 255 is about 128 for red; blue keeps about 127 of its 255.
    EXPECT_NEAR(qRed(blended), 128, 1);
    EXPECT_NEAR(qBlue(blended), 127, 1);
}

TEST_F(Fonts, AGeneratedDejaVuFontMeasuresAsTheFontItCameFrom) {
    QFontMetrics* metrics = nullptr;
    const QImage image = dejaVuFont(16, &metrics);
    VantelFont font(image);
    // Characters 32 to 126 make 95 glyphs, each as wide as its advance, so string widths are sums
    // of advances.
    EXPECT_EQ(font.glyphCount(), 95);
    EXPECT_EQ(font.ascent(), metrics->ascent());
    EXPECT_EQ(font.height(), metrics->height());
    for (const char* text : {"Hello, world", "il1|", "WWW", "~ {}"}) {
        SCOPED_TRACE(text);
        TInt32 expected = 0;
        for (const char* c = text; *c; ++c) expected += metrics->horizontalAdvance(QChar(*c));
        EXPECT_EQ(font.stringWidth(OString(text), 0, TInt32(std::strlen(text))), expected);
    }
}

TEST_F(Fonts, ThePlatformFontMeasuresWithQtsMetrics) {
    NativeFont font;
    QFont reference;
    reference.setPixelSize(40);
    const QFontMetrics metrics(reference);
    // Type 0 is the platform font, 1 the bitmap fonts; its metrics match a QFont at pixel size 40.
    EXPECT_EQ(font.fontType(), 0);
    EXPECT_EQ(font.ascent(), metrics.ascent());
    EXPECT_EQ(font.height(), metrics.height());
    const OString text("Hello, world");
    EXPECT_EQ(font.stringWidth(text, 0, 12), metrics.horizontalAdvance("Hello, world"));
    EXPECT_EQ(font.stringWidth(text, 7, 5), metrics.horizontalAdvance("world"));
    EXPECT_EQ(font.stringWidth(text, 3, 0), 0);
    const TInt32 hello = metrics.horizontalAdvance("Hello");
    // A limit of exactly the advance of "Hello" fits five characters; one less fits four.
    EXPECT_EQ(font.charsThatFit(text, 0, 12, hello), 5);
    EXPECT_EQ(font.charsThatFit(text, 0, 12, hello - 1), 4);
    EXPECT_EQ(font.charsThatFit(text, 0, 12, -1), 0);
    EXPECT_EQ(font.charsThatFit(text, 0, 12, 100000), 12);
    NativeFont other;
    EXPECT_EQ(other.height(), font.height());
}

TEST_F(Fonts, ThePlatformFontDrawsInTheContainersFont) {
    BitmapContainer target(200, 60);
    target.fill(0xFF000000);
    {
        GraphicsContainer graphics(target);
        EXPECT_EQ(graphics.painter().font().pixelSize(), 40);
        // Start 1 and count 1 draw only the H, its top at y 0, like the reference drawn top-left
        // aligned in a rectangle at the origin.
        graphics.drawText(OString("xHx"), 0, 0, 0xFFFFFFFF, 1, 1);
    }
    QImage expected(200, 60, QImage::Format_ARGB32);
    expected.fill(0xFF000000);
    {
        QPainter painter(&expected);
        painter.setFont(NativeFont::defaultFont());
        painter.setPen(QColor(255, 255, 255));
        painter.drawText(QRect(0, 0, 32768, 32768), Qt::AlignLeft | Qt::AlignTop, "H");
    }
    EXPECT_EQ(picture(target), expected);
}

}  // namespace
