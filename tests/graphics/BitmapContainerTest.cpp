// The bitmap and its pixel cache: pixels read and written exactly, the cache
// flushed before the pixmap is used and converted once per switch, fills,
// scaling, region copies and encoding.
#include "GraphicsTestSupport.h"

#include <QDataStream>
#include <zlib.h>

#include "GraphicsContainer.h"

namespace {

// A valid png of 1-bit black pixels, which compresses to almost nothing.
QByteArray blackPng(quint32 width, quint32 height) {
    // Builds one png chunk: the data length as a big-endian 32-bit value, then the type and data,
    // then the CRC-32 of the type plus data.
    const auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray body = QByteArray(type, 4) + data;
        QByteArray out;
        QDataStream stream(&out, QIODevice::WriteOnly);
        stream << quint32(data.size());
        out += body;
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
        // A fresh stream opened for appending writes the CRC after the body, because the first
        // stream's position still sits right after the length.
        QDataStream tail(&out, QIODevice::Append);
        tail << crc;
        return out;
    };
    QByteArray header;
    QDataStream h(&header, QIODevice::WriteOnly);
    // IHDR holds the width, height, bit depth 1 and colour type 0 (greyscale), followed by
    // compression, filter and interlace methods of 0.
    h << width << height << quint8(1) << quint8(0) << quint8(0) << quint8(0) << quint8(0);
    // Each scanline is a filter byte plus (width + 7) / 8 bytes of packed bits; all zeros means no
    // filter and black pixels.
    const QByteArray rows(int(height) * int((width + 7) / 8 + 1), '\0');
    // qCompress puts a four-byte length before the zlib stream, and mid(4) strips it because IDAT
    // holds the bare zlib stream.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", qCompress(rows).mid(4)) +
           chunk("IEND", QByteArray());
}

class Bitmaps : public ::testing::Test {
protected:
    // Each test needs the GUI application object before any pixmap is made.
    void SetUp() override { ensureGuiApplication(); }

    static BitmapContainer filled(int width, int height, TUint32 colour) {
        BitmapContainer bitmap(width, height);
        bitmap.fill(colour);
        return bitmap;
    }
    // The conversion counters are static and shared by all bitmaps, so the tests compare
    // differences instead of absolute values.
    static long toImage() { return BitmapContainer::conversions().toImage; }
    static long toPixmap() { return BitmapContainer::conversions().toPixmap; }
};

TEST_F(Bitmaps, TranslucentPixelsAreKeptExactly) {
    // Colours are 0xAARRGGBB, and a pixel with alpha 0x01 must still keep its colour channels
    // exactly.
    BitmapContainer bitmap = filled(4, 4, 0xFF000000);
    bitmap.setPixel(0, 0, 0x80FF0000);
    bitmap.setPixel(3, 3, 0x01020304);
    EXPECT_EQ(bitmap.getPixel(0, 0), 0x80FF0000u);
    EXPECT_EQ(bitmap.getPixel(3, 3), 0x01020304u);
    EXPECT_EQ(bitmap.getPixel(1, 1), 0xFF000000u);
}

TEST_F(Bitmaps, EachSwitchConvertsOnceEachWay) {
    BitmapContainer bitmap = filled(8, 8, 0xFF0000FF);
    const long images = toImage(), pixmaps = toPixmap();
    // Five writes and one read cost a single conversion into the image cache and no pixmap
    // conversion.
    for (int i = 0; i < 5; ++i) bitmap.setPixel(i, 0, 0xFFFFFFFF);
    EXPECT_EQ(bitmap.getPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(toImage() - images, 1);
    EXPECT_EQ(toPixmap() - pixmaps, 0);

    // Asking for the pixmap twice converts the cache back only once and drops the cache.
    bitmap.pixmapForDrawing();
    bitmap.pixmapForDrawing();
    EXPECT_EQ(toPixmap() - pixmaps, 1);
    EXPECT_FALSE(bitmap.hasCache());

    // The next read builds the cache again, which is the second image conversion.
    EXPECT_EQ(bitmap.getPixel(4, 0), 0xFFFFFFFFu);
    EXPECT_EQ(toImage() - images, 2);
}

TEST_F(Bitmaps, DrawingIntoABitmapIsSeenByTheNextPixelRead) {
    BitmapContainer bitmap = filled(4, 4, 0xFF000000);
    EXPECT_EQ(bitmap.getPixel(1, 1), 0xFF000000u);
    {
        // The graphics container ends with the inner block, before the bitmap is read.
        GraphicsContainer graphics(bitmap);
        graphics.fillRect(1, 1, 2, 2, 0xFF00FF00);
    }
    EXPECT_EQ(bitmap.getPixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(bitmap.getPixel(3, 3), 0xFF000000u);
}

TEST_F(Bitmaps, SetPixelsShowWhenTheBitmapIsDrawn) {
    BitmapContainer source = filled(2, 2, 0xFF0000FF);
    // The read creates a cache, and the setPixel that follows lives only there until drawing asks
    // for the pixmap.
    EXPECT_EQ(source.getPixel(0, 0), 0xFF0000FFu);
    source.setPixel(1, 1, 0xFFFF0000);
    BitmapContainer target = filled(2, 2, 0xFF000000);
    {
        GraphicsContainer graphics(target);
        // Opacity 255 draws the source unchanged, so the target's pixels equal the source's.
        graphics.drawBitmap(&source, 0, 0, 255);
    }
    EXPECT_EQ(target.getPixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(target.getPixel(0, 0), 0xFF0000FFu);
}

TEST_F(Bitmaps, FillsKeepTheirAlphaAndOpaqueOnesGoToThePixmap) {
    BitmapContainer bitmap = filled(3, 3, 0xFFFFFFFF);
    // Transparent and translucent fills read back with their alpha intact.
    bitmap.fill(0x00000000);
    EXPECT_EQ(bitmap.getPixel(2, 2), 0u);
    bitmap.fill(0x40102030);
    EXPECT_EQ(bitmap.getPixel(0, 0), 0x40102030u);

    // An opaque fill leaves no pixel cache behind.
    bitmap.fill(0xFF00FF00);
    EXPECT_FALSE(bitmap.hasCache());
    EXPECT_EQ(bitmap.getPixel(1, 1), 0xFF00FF00u);
}

TEST_F(Bitmaps, PositionsOutsideThePictureReadZeroAndWriteNothing) {
    BitmapContainer bitmap = filled(2, 2, 0xFF112233);
    // The positions lie left of, above, right of and below the 2×2 picture, plus one far outside
    // it.
    for (auto p : {std::make_pair(-1, 0), {0, -1}, {2, 0}, {0, 2}, {1 << 30, 1 << 30}}) {
        SCOPED_TRACE(std::to_string(p.first) + "," + std::to_string(p.second));
        bitmap.setPixel(p.first, p.second, 0xFFFFFFFF);
        EXPECT_EQ(bitmap.getPixel(p.first, p.second), 0u);
    }
    // None of the writes touched the picture.
    EXPECT_EQ(picture(bitmap), solidImage(2, 2, 0xFF112233));
}

TEST_F(Bitmaps, ScalingTakesThisBitmapsSizeAndSmoothsOnlyAtQuality10) {
    // Black and white columns: a smooth scale mixes them, a fast one does not.
    BitmapContainer source = filled(2, 1, 0xFF000000);
    source.setPixel(1, 0, 0xFFFFFFFF);
    // Quality 0 must leave only pure black or white on the middle row, while quality 10 must blend
    // the two columns into intermediate reds.
    for (TInt32 quality : {0, 10}) {
        SCOPED_TRACE(quality);
        // The target's own 8×3 size decides the result size, not the source's 2×1.
        BitmapContainer target(8, 3);
        target.scaleFrom(&source, quality);
        TInt32 width = 0, height = 0;
        target.getSize(width, height);
        EXPECT_EQ(width, 8);
        EXPECT_EQ(height, 3);
        bool mixed = false;
        for (int x = 0; x < 8; ++x) {
            const QRgb p = target.getPixel(x, 1);
            mixed = mixed || (qRed(p) != 0 && qRed(p) != 255);
        }
        EXPECT_EQ(mixed, quality == 10);
        // The corner pixels stay pure black and white in both modes.
        EXPECT_EQ(target.getPixel(0, 0), 0xFF000000u);
        EXPECT_EQ(target.getPixel(7, 2), 0xFFFFFFFFu);
    }
}

TEST_F(Bitmaps, RegionCopiesAndCopiesTakeTheCurrentPicture) {
    BitmapContainer source = filled(4, 4, 0xFF000000);
    source.setPixel(2, 1, 0xFFFF0000);  // only in the cache
    BitmapContainer region(1, 1);
    // copyRegionFrom(source, x, y, width, height) resizes the target to the 2×2 rectangle and
    // picks up the cached red pixel.
    region.copyRegionFrom(&source, 2, 1, 2, 2);
    TInt32 width = 0, height = 0;
    region.getSize(width, height);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(region.getPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(region.getPixel(1, 1), 0xFF000000u);

    // Copy construction also picks up the pixel that exists only in the cache.
    BitmapContainer copy(source);
    EXPECT_EQ(copy.getPixel(2, 1), 0xFFFF0000u);
    // An empty rectangle leaves no pixels instead of the whole picture.
    region.copyRegionFrom(&source, 0, 0, 0, 3);
    EXPECT_TRUE(region.isNull());
}

TEST_F(Bitmaps, EncodedPicturesDecodeToThemselves) {
    // Two colour blocks and one odd pixel; jpg may blur them a little.
    BitmapContainer bitmap = filled(16, 8, 0xFF204060);
    // The right half gets a second colour, which makes two colour blocks.
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x) bitmap.setPixel(x, y, 0xFFC08040);
    bitmap.setPixel(3, 2, 0xFFFFFFFF);
    const QImage original = picture(bitmap);
    const struct {
        const char* format;
        double meanDifference;  // per pixel and component
    } cases[] = {{"png", 0}, {"bmp", 0}, {"jpg", 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        Vec<TUint8> bytes;
        ASSERT_TRUE(bitmap.encode(bytes, c.format));
        BitmapContainer decoded(BitmapContainer::decode(bytes.data(), bytes.size()));
        const QImage back = picture(decoded);
        ASSERT_EQ(back.size(), original.size());
        if (c.meanDifference == 0) {
            EXPECT_EQ(back, original);
            continue;
        }
        double difference = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                const QRgb a = original.pixel(x, y), b = back.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b));
            }
        // Dividing by 16 × 8 × 3 = 384 components gives the mean difference.
        EXPECT_LE(difference / (16 * 8 * 3), c.meanDifference);
    }
}

TEST_F(Bitmaps, UnwritableFormatsFailAndLeaveTheBytes) {
    BitmapContainer bitmap = filled(2, 2, 0xFF000000);
    for (const char* format : {"gif", "", "nonsense"}) {
        SCOPED_TRACE(format);
        Vec<TUint8> bytes;
        // A byte placed before encoding shows that a failed encode leaves the vector untouched
        // rather than clearing it.
        bytes.append(7);
        EXPECT_FALSE(bitmap.encode(bytes, format));
        EXPECT_EQ(bytes.size(), 1);
    }
    // A 0×0 bitmap cannot be encoded, not even as png.
    BitmapContainer empty(0, 0);
    Vec<TUint8> bytes;
    EXPECT_FALSE(empty.encode(bytes, "png"));
}

TEST_F(Bitmaps, DecodingRefusesWhatIsNoImage) {
    const QByteArray text("not an image at all");
    EXPECT_TRUE(BitmapContainer::decode(reinterpret_cast<const TUint8*>(text.constData()), text.size()).isNull());
    // Null data with length 0 gives a null pixmap, whereas a negative length throws
    // IndexOutOfBounds.
    EXPECT_TRUE(BitmapContainer::decode(nullptr, 0).isNull());
    EXPECT_RUNTIME_ERROR(BitmapContainer::decode(nullptr, -1), ErrorHandling::IndexOutOfBounds);
    // Pictures beyond the pixel limit are refused by their header's size: a
    // few kilobytes of png could otherwise ask for gigabytes.
    for (int side : {64, 8193}) {
        SCOPED_TRACE(side);
        // A 64×64 png decodes, while 8193 on a side is over the 8192 limit this expectation uses.
        const QByteArray png = blackPng(side, side);
        EXPECT_EQ(BitmapContainer::decode(reinterpret_cast<const TUint8*>(png.constData()), png.size()).isNull(),
                  side > 8192);
    }
    const QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP8AAAAAACH5BAAAAAAALAAAAAABAAEAAAICRAEAOw==");
    // gif can be decoded, even though encode refused that format above.
    const QPixmap pixmap = BitmapContainer::decode(reinterpret_cast<const TUint8*>(gif.constData()), gif.size());
    ASSERT_FALSE(pixmap.isNull());
    // The decoded image's first pixel is expected to be opaque red.
    EXPECT_EQ(pixmap.toImage().pixel(0, 0), 0xFFFF0000u);
}

}  // namespace
