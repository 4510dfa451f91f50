// The Graphics, Font and font-making System natives on a machine with host
// services: every drawing index read back through Bitmap pixel reads, the
// canvas handle, text in both kinds of font and the measuring of text.
#include "GraphicsTestSupport.h"

#include "BitmapHandle.h"
#include "FontImages.h"
#include "NativeFont.h"

namespace {

// Each colour has a legend character, so rows() turns a bitmap into text lines with '.' for black.
constexpr QRgb K = 0xFF000000, R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF;
const std::vector<std::pair<QRgb, char>> kLegend = {{K, '.'}, {R, 'r'}, {G, 'g'}, {B, 'b'}, {W, 'w'}};

// Fixed-point words of a value.
Slots fixed(double value) {
    // Scaling by 2^32 leaves 32 fractional bits in the 64-bit value: fixed(1) is 4294967296 and
    // fixed(0.5) is 2147483648, which wideSlots splits into the pushed words.
    return wideSlots(TInt64(value * 4294967296.0));
}

class DrawingNatives : public NativeMachineFixture {
protected:
    void SetUp() override {
        NativeMachineFixture::SetUp();
        // Red, green / blue, white.
        QImage image(2, 2, QImage::Format_ARGB32);
        image.setPixel(0, 0, R);
        image.setPixel(1, 0, G);
        image.setPixel(0, 1, B);
        image.setPixel(1, 1, W);
        quad = bitmapOf(image);
    }
    std::string drawn(TInt32 bitmap) { return rows(pixels(bitmap), kLegend); }
    // A bitmap font from a generated image, through System 12.
    TInt32 bitmapFont(const QImage& image) {
        // PNG is lossless, so the generated glyph image reaches System 12 unchanged.
        s.push(byteArray(encoded(image, "png")));
        return result(NativeGroup::System, 12);
    }
    TInt32 nativeFont() { return result(NativeGroup::System, 10); }

    TInt32 quad = 0;
};

// Each case draws on a fresh 4 by 4 black bitmap and compares rows. Example: index 1 at (1, 2)
// puts quad's "rg" and "bw" into rows 2 and 3 from column 1; index 7 copies quad's 1 by 1
// rectangle at (1, 1), the white pixel, to (3, 3).
TEST_F(DrawingNatives, EachIndexDrawsItsPixels) {
    const struct {
        const char* name;
        TInt32 index;
        std::function<Slots(TInt32 dst)> arguments;
        const char* expected;
    } cases[] = {
        {"1 bitmap", 1, [&](TInt32 d) { return Slots{d, quad, 1, 2, 255}; }, "....\n....\n.rg.\n.bw.\n"},
        {"4 rectangle", 4, [](TInt32 d) { return Slots{d, 1, 0, 3, 2, TInt32(R)}; }, ".rrr\n.rrr\n....\n....\n"},
        {"5 line", 5, [](TInt32 d) { return Slots{d, 3, 0, 0, 3, TInt32(G)}; }, "...g\n..g.\n.g..\ng...\n"},
        {"6 tiles", 6, [&](TInt32 d) { return Slots{d, 0, 0, 4, 2, 1, 0, 255}; }, "grgr\nwbwb\n....\n....\n"},
        {"7 region", 7, [&](TInt32 d) { return Slots{d, quad, 3, 3, 1, 1, 1, 1, 255}; }, "....\n....\n....\n...w\n"},
        {"8 clear", 8, [](TInt32 d) { return Slots{d, TInt32(B)}; }, "bbbb\nbbbb\nbbbb\nbbbb\n"},
        {"9 nothing", 9, [](TInt32 d) { return Slots{d, d, d, d, 7}; }, "....\n....\n....\n....\n"},
        {"10 transformed", 10,
         [&](TInt32 d) { return Slots{d, quad, 1, 1} + fixed(0) + fixed(1) + fixed(1) + Slots{255}; },
         "rg..\nbw..\n....\n....\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TInt32 target = newBitmap(4, 4, K);
        Slots in = c.arguments(target);
        // The tiles case gets quad inserted as its second argument, right after the target.
        if (c.index == 6) in.insert(in.begin() + 1, quad);
        s.push(in);
        call(NativeGroup::Graphics, c.index);
        EXPECT_EQ(s.state().stackTop, -1);
        EXPECT_EQ(drawn(target), c.expected);
    }
}

// A null target, a null source or a null font makes each index return without drawing and without
// error, as does the same handle used as both target and source, so the target stays black.
TEST_F(DrawingNatives, NullTargetsAndSourcesDrawNothing) {
    const TInt32 target = newBitmap(2, 2, K);
    const TInt32 null = cell();
    const struct {
        TInt32 index;
        Slots in;
    } cases[] = {
        {1, {null, quad, 0, 0, 255}},  {1, {target, null, 0, 0, 255}},
        {4, {null, 0, 0, 2, 2, TInt32(W)}}, {8, {null, TInt32(W)}},
        {7, {target, null, 0, 0, 0, 0, 2, 2, 255}},
        {3, {null, s.newString("ab"), 0, -1, 0, 0, TInt32(W), nativeFont()}},
        {2, {target, s.newString("ab"), 0, 0, TInt32(W), null}},
        // The same handle as target and source.
        {1, {target, target, 1, 1, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        s.push(c.in);
        call(NativeGroup::Graphics, c.index);
        EXPECT_EQ(s.state().stackTop, -1);
    }
    EXPECT_EQ(drawn(target), "..\n..\n");
    // A bare 0 in the target slot, unlike a cell holding null, is refused by index 8 with a
    // null-pointer error.
    s.push({0, TInt32(W)});
    EXPECT_RUNTIME_ERROR(NativeDispatcher::call(context, TInt32(NativeGroup::Graphics), 8), ErrorHandling::NullPointer);
}

TEST_F(DrawingNatives, DrawingIntoASourceIsFinishedBeforeItIsDrawn) {
    const TInt32 source = newBitmap(2, 1, K);
    const TInt32 target = newBitmap(2, 1, B);
    // This fill is still pending in the source's container when the source is drawn; red in the
    // target shows it was finished first.
    s.push({source, 0, 0, 1, 1, TInt32(R)});
    call(NativeGroup::Graphics, 4);
    s.push({target, source, 0, 0, 255});
    call(NativeGroup::Graphics, 1);
    EXPECT_EQ(drawn(target), "r.\n");
}

TEST_F(DrawingNatives, AlphaDrawsTranslucently) {
    const TInt32 white = newBitmap(1, 1, W);
    const TInt32 target = newBitmap(1, 1, K);
    // Alpha 51 of 255 is 20%: white over black gives red near 0.2 × 255 = 51, one unit of rounding
    // is allowed, and the result stays opaque.
    s.push({target, white, 0, 0, 51});
    call(NativeGroup::Graphics, 1);
    const QRgb p = pixel(target, 0, 0);
    EXPECT_NEAR(qRed(p), 51, 1);
    EXPECT_EQ(qAlpha(p), 255);
}

// Clearing blue, drawing quad at (2, 0) and filling (0, 1) white give "bbrg" and "wbbw" once
// ending the container puts the drawing into the window image.
TEST_F(DrawingNatives, TheCanvasHandleDrawsOnTheHostsDevice) {
    QImage window = solidImage(4, 2, K);
    const TInt32 container = heap().createObject<GraphicsContainer>(GC_CODE_NATIVE, &window);
    const TInt32 canvas = cell(BitmapHandle::createCanvas(heap(), container));
    s.push({canvas, TInt32(B)});
    call(NativeGroup::Graphics, 8);
    s.push({canvas, quad, 2, 0, 255});
    call(NativeGroup::Graphics, 1);
    s.push({canvas, 0, 1, 1, 1, TInt32(W)});
    call(NativeGroup::Graphics, 4);
    heap().object<GraphicsContainer>(container, GC_CODE_NATIVE)->end();
    EXPECT_EQ(rows(window, kLegend), "bbrg\nwbbw\n");
}

TEST_F(DrawingNatives, TextInBothKindsOfFont) {
    // Glyph 0 (" ") full, glyph 1 ("!") empty, 2 pixels wide each.
    const TInt32 bitmap = bitmapFont(singleStripFont({1, 2, {2, 2}}, [](int i, int, int) { return i ? 0 : 255; }));
    const TInt32 target = newBitmap(6, 2, K);
    s.push({target, s.newString("! !"), 0, 0, TInt32(R), bitmap});
    // '!' is empty and ' ' full, so "! !" at x 0 puts red only in columns 2 and 3, under the
    // space.
    call(NativeGroup::Graphics, 2);
    EXPECT_EQ(drawn(target), "..rr..\n..rr..\n");
    // Green covers only columns 2 and 3, where the red was, so just one full glyph is drawn.
    s.push({target, s.newString(" ! "), 2, -1, 2, 0, TInt32(G), bitmap});
    call(NativeGroup::Graphics, 3);
    EXPECT_EQ(drawn(target), "..gg..\n..gg..\n");

    const TInt32 canvas = newBitmap(60, 50, K);
    // The range 1, 1 of "xHx" leaves only "H", which must match a QPainter drawing of "H" in the
    // default native font at the top left.
    s.push({canvas, s.newString("xHx"), 1, 1, 0, 0, TInt32(W), nativeFont()});
    call(NativeGroup::Graphics, 3);
    QImage expected = solidImage(60, 50, K);
    {
        QPainter painter(&expected);
        painter.setFont(NativeFont::defaultFont());
        painter.setPen(QColor(255, 255, 255));
        painter.drawText(QRect(0, 0, 32768, 32768), Qt::AlignLeft | Qt::AlignTop, "H");
    }
    EXPECT_EQ(pixels(canvas), expected);
}

TEST_F(DrawingNatives, TextRangesAreChecked) {
    const TInt32 target = newBitmap(2, 2, K);
    // Range 3, 5 on "abcd" reaches 3 + 5 = 8, past the length 4 that the message reports.
    s.push({target, s.newString("abcd"), 3, 5, 0, 0, TInt32(W), nativeFont()});
    EXPECT_RUNTIME_ERROR_MESSAGE(NativeDispatcher::call(context, TInt32(NativeGroup::Graphics), 3),
                                 ErrorHandling::Range, "RangeException: Invalid Range, range out of bounds: 8 > 4");
    s.state().stackTop = -1;
    // A font object of an unknown type.
    s.push({target, s.newString("ab"), 0, 0, TInt32(W), cell(s.newString("not a font"))});
    EXPECT_RUNTIME_ERROR(NativeDispatcher::call(context, TInt32(NativeGroup::Graphics), 2), ErrorHandling::Runtime);
}

TEST_F(DrawingNatives, FontsMeasureText) {
    // dejaVuFont sets metrics to the metrics of the font it draws; the platform font is compared
    // against a default QFont at 40 pixels.
    QFontMetrics* metrics = nullptr;
    const TInt32 dejaVu = bitmapFont(dejaVuFont(20, &metrics));
    const TInt32 platform = nativeFont();
    QFont reference;
    reference.setPixelSize(40);
    const QFontMetrics platformMetrics(reference);
    const TInt32 text = s.newString("Hello, world");
    const TInt32 helloBitmap = metrics->horizontalAdvance("Hello");
    const TInt32 helloPlatform = platformMetrics.horizontalAdvance("Hello");
    const struct {
        const char* name;
        TInt32 index;
        Slots in;
        TInt32 expected;
    } cases[] = {
        {"bitmap height", 2, {dejaVu}, metrics->height()},
        {"bitmap ascent", 3, {dejaVu}, metrics->ascent()},
        {"bitmap width", 4, {dejaVu, text}, metrics->horizontalAdvance("Hello, world")},
        {"bitmap range width", 5, {dejaVu, text, 7, -1}, metrics->horizontalAdvance("world")},
        {"bitmap fit", 6, {dejaVu, text, helloBitmap}, 5},
        {"bitmap range fit", 7, {dejaVu, text, 1, 3, 1000}, 3},
        {"platform height", 2, {platform}, platformMetrics.height()},
        {"platform ascent", 3, {platform}, platformMetrics.ascent()},
        {"platform width", 4, {platform, text}, platformMetrics.horizontalAdvance("Hello, world")},
        {"platform range width", 5, {platform, text, 0, 5}, helloPlatform},
        {"platform fit", 6, {platform, text, helloPlatform}, 5},
        {"platform fit of nothing", 6, {platform, text, -1}, 0},
        {"platform range fit", 7, {platform, text, 0, 0, 1000}, 0},
        {"null font height", 2, {cell()}, 0},
        {"null font width", 4, {cell(), text}, 0},
        {"null font fit", 7, {cell(), text, 0, 99, 5}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.push(c.in);
        EXPECT_EQ(result(NativeGroup::Font, c.index), c.expected);
        EXPECT_EQ(s.state().stackTop, -1);
    }
    // A negative first is refused with its value in the message.
    s.push({platform, text, -3, -1});
    EXPECT_RUNTIME_ERROR_MESSAGE(NativeDispatcher::call(context, TInt32(NativeGroup::Font), 5), ErrorHandling::Range,
                                 "RangeException: Invalid Range, first should not be less than 0, first = -3");
    s.state().stackTop = -1;
    // Font indices 1 and 8 are unknown, and each is refused with its number in the message.
    for (TInt32 index : {1, 8}) {
        EXPECT_RUNTIME_ERROR_MESSAGE(NativeDispatcher::call(context, TInt32(NativeGroup::Font), index),
                                     ErrorHandling::VM, "VMException: Font: " + std::to_string(index));
    }
}

TEST_F(DrawingNatives, FontsFromFilesAndBytes) {
    writeFile("app/fonts/small.png", encoded(singleStripFont({1, 2, {3}}), "png"));
    writeFile("app/fonts/broken.png", "garbage");
    s.push(s.newString("fonts/small.png"));
    // System 11 loads a font from a file named relative to the app directory; measuring " " with
    // it gives 3.
    const TInt32 fromFile = result(NativeGroup::System, 11);
    s.push({fromFile, s.newString(" ")});
    EXPECT_EQ(result(NativeGroup::Font, 4), 3);

    QImage columnOne = singleStripFont({1, 2, {3, 3}});
    // A marker pixel in column 1 makes System 12 refuse the image, and the message names that
    // column.
    columnOne.setPixel(1, 2, kMark);
    const struct {
        const char* name;
        TInt32 index;
        Slots in;
        TInt32 code;
        std::string message;
    } cases[] = {
        {"empty bytes", 12, {byteArray(QByteArray())}, 6, "InvalidArgumentException: byte[] is empty"},
        {"not an image", 12, {byteArray("garbage")}, 6, "InvalidArgumentException: Could not load font"},
        {"marker in column 1", 12, {byteArray(encoded(columnOne, "png"))}, 6,
         "InvalidArgumentException: Font image: marker in column 1"},
        {"undecodable file", 11, {s.newString("fonts/broken.png")}, 6, "InvalidArgumentException: Could not load font"},
        {"missing file", 11, {s.newString("fonts/none.png")}, 7, "IOException: Could not open file: fonts/none.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.push(c.in);
        EXPECT_RUNTIME_ERROR_MESSAGE(NativeDispatcher::call(context, TInt32(NativeGroup::System), c.index), c.code,
                                     c.message);
        s.state().stackTop = -1;
    }
}

TEST_F(DrawingNatives, UnknownGraphicsIndices) {
    // Graphics indices 0 and 11 are unknown and refused with their number.
    for (TInt32 index : {0, 11}) {
        EXPECT_RUNTIME_ERROR_MESSAGE(NativeDispatcher::call(context, TInt32(NativeGroup::Graphics), index),
                                     ErrorHandling::VM, "VMException: Graphics: " + std::to_string(index));
    }
}

}  // namespace
