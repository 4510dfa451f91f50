/*
 * Builds a bitmap font from an image and draws with it. The constructor reads the metrics from
 * column 0 and hands the image to one of two builders, which fill mGlyphs with atlas cells and set
 * mAtlas. Measuring adds glyph widths, with missing characters counting 0. Drawing copies each
 * glyph's cell from the pixmap that pixmapFor rebuilds only when the colour changes.
 */
#include "VantelFont.h"

#include <QPainter>

#include "BitmapContainer.h"
#include "ErrorHandling.h"

namespace {
bool marked(const QImage& image, TInt32 x, TInt32 y) {
    return (image.pixel(x, y) & 0xFF) != 0;
}
}  // namespace

bool VantelFont::decode(const TUint8* bytes, TInt32 length, QImage& image) {
    if (length <= 0) return false;
    image = BitmapContainer::decodeImage(bytes, length);
    return !image.isNull();
}

VantelFont::VantelFont(const QImage& source) {
    // A null or one-row image leaves the font without glyphs or atlas, so it measures 0 and draws
    // nothing.
    if (source.isNull() || source.height() < 2) return;
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const TInt32 rows = image.height();
    TInt32 ascent = 0;
    while (ascent < rows - 1 && marked(image, 0, ascent)) ++ascent;
    TInt32 height = ascent + 1;
    while (height < rows && !marked(image, 0, height)) ++height;
    mAscent = ascent;
    mHeight = height;
    if (rows == height + 1)
        buildSingleStrip(image);
    else
        buildMultiStrip(image);
}

void VantelFont::buildSingleStrip(const QImage& image) {
    const TInt32 markerRow = mHeight;
    const TInt32 columns = image.width();
    TInt32 expected = 0;
    for (TInt32 x = 2; x < columns; ++x) expected += marked(image, x, markerRow) ? 1 : 0;
    if (expected == 0) return;
    if (marked(image, 1, markerRow))
        ErrorHandling::throwError(ErrorHandling::InvalidArgument, "Font image: marker in column 1");

    // Cut the glyphs and pack them into rows of the atlas. A glyph wider than
    // the atlas widens it, so that every glyph fits whole.
    Vec<TInt32> sourceColumns;
    // Glyph 0 starts at column 1 because column 0 holds the metrics; each marker closes one glyph,
    // so markers at 6 and 10 give widths 5 and 4.
    TInt32 ax = 0, ay = 0, widest = 0, start = 1;
    for (TInt32 m = 2; m < columns; ++m) {
        if (!marked(image, m, markerRow)) continue;
        const TInt32 width = m - start;
        if (ax + width > kAtlasWidth - 1) {
            ax = 0;
            ay += mHeight;
        }
        mGlyphs.append(CharData{ax, ay, width});
        sourceColumns.append(start);
        ax += width;
        widest = width > widest ? width : widest;
        start = m;
    }
    mAtlas = QImage(widest > kAtlasWidth ? widest : kAtlasWidth, ay + mHeight, QImage::Format_Indexed8);
    mAtlas.setColorCount(256);
    mAtlas.fill(0);
    for (TInt32 i = 0; i < mGlyphs.size(); ++i) {
        const CharData& g = mGlyphs[i];
        for (TInt32 row = 0; row < mHeight; ++row) {
            const QRgb* from = reinterpret_cast<const QRgb*>(image.constScanLine(row)) + sourceColumns[i];
            uchar* to = mAtlas.scanLine(g.y + row) + g.x;
            // The blue byte of each source pixel becomes the coverage byte, which pixmapFor's
            // colour table later turns into alpha.
            for (TInt32 col = 0; col < g.width; ++col) to[col] = uchar(from[col] & 0xFF);
        }
    }
}

void VantelFont::buildMultiStrip(const QImage& image) {
    const TInt32 stride = mHeight + 1;
    const TInt32 columns = image.width();
    // Each strip is mHeight glyph rows plus its marker row; the condition stops before a strip
    // whose marker row would lie outside the image.
    for (TInt32 top = 0; top + mHeight < image.height(); top += stride) {
        const TInt32 markerRow = top + mHeight;
        TInt32 start = top == 0 ? 1 : 0;
        for (TInt32 m = start + 1; m < columns; ++m) {
            if (!marked(image, m, markerRow)) continue;
            mGlyphs.append(CharData{start, top, m - start});
            start = m;
        }
    }
    mAtlas = image;
}

TInt32 VantelFont::outsideHeapSize() const {
    const qint64 bytes = mAtlas.sizeInBytes() + qint64(mPixmap.width()) * mPixmap.height() * 4;
    return bytes > 0x7FFFFFFF ? 0x7FFFFFFF : TInt32(bytes);
}

const VantelFont::CharData* VantelFont::glyph(TUint16 character) const {
    // A space (32) is glyph 0 and 'A' (65) is glyph 33; characters below 32 or past the last glyph
    // have none.
    const TInt32 index = TInt32(character) - 32;
    return index >= 0 && index < mGlyphs.size() ? &mGlyphs[index] : nullptr;
}

TInt32 VantelFont::stringWidth(const OString& text, TInt32 start, TInt32 count) const {
    const Selection s = select(text, start, count);
    TInt32 width = 0;
    for (TInt32 i = s.first; i < s.first + s.count; ++i) {
        if (const CharData* g = glyph(text.charAt(i))) width += g->width;
    }
    return width;
}

TInt32 VantelFont::charsThatFit(const OString& text, TInt32 start, TInt32 count, TInt32 maxWidth) const {
    const Selection s = select(text, start, count);
    TInt32 width = 0;
    for (TInt32 n = 0; n < s.count; ++n) {
        const CharData* g = glyph(text.charAt(s.first + n));
        width += g ? g->width : 0;
        // n characters fit before the one that pushed the width past the limit; glyphs the font
        // lacks add 0.
        if (width > maxWidth) return n;
    }
    return s.count;
}

const QPixmap& VantelFont::pixmapFor(TUint32 colour) {
    if (mAtlas.format() == QImage::Format_Indexed8) {
        // mAtlasColour starts at 0xFFFFFFFF while mPixmap is null, so the first call always
        // builds.
        if (colour == mAtlasColour && !mPixmap.isNull()) return mPixmap;
        QVector<QRgb> table(256);
        // Entry i is the colour's RGB with alpha i, so coverage 255 gives the opaque text colour
        // and coverage 0 gives nothing.
        for (TInt32 i = 0; i < 256; ++i) table[i] = (TUint32(i) << 24) | (colour & 0xFFFFFF);
        mAtlas.setColorTable(table);
    } else if (!mPixmap.isNull()) {
        // A 32-bit atlas keeps its own colours: one pixmap serves every colour.
        return mPixmap;
    }
    mAtlasColour = colour;
    mPixmap = QPixmap::fromImage(mAtlas);
    ++mPixmapBuilds;
    return mPixmap;
}

void VantelFont::drawString(QPainter& painter, const OString& text, TInt32 x, TInt32 y, TUint32 colour,
                            TInt32 start, TInt32 count) {
    const Selection s = select(text, start, count);
    if (s.count == 0 || mAtlas.isNull()) return;
    // Alpha is forced to 255 so that every alpha of one RGB shares one cached pixmap; the real
    // alpha is applied as opacity instead.
    const QPixmap& pixmap = pixmapFor(colour | 0xFF000000u);
    painter.save();
    const TUint32 alpha = colour >> 24;
    if (alpha != 255) painter.setOpacity(alpha / 255.0);
    qreal penX = x;
    for (TInt32 i = s.first; i < s.first + s.count; ++i) {
        const CharData* g = glyph(text.charAt(i));
        if (!g || g->width == 0) continue;
        painter.drawPixmap(QRectF(penX, y, g->width, mHeight), pixmap, QRectF(g->x, g->y, g->width, mHeight));
        penX += g->width;
    }
    painter.restore();
}
