#pragma once
// A bitmap font drawn as an ordinary image. Column 0 carries the metrics: its
// marked pixels (blue component not 0) from row 0 down give the ascent, and
// the next marked one the marker row below the glyphs. Marked pixels of a
// marker row separate the glyphs; glyph i is the character 32 + i.
//
// One strip (image height = glyph height + 1): the glyphs are packed into an
// 8-bit atlas whose bytes are the glyphs' coverage, and a colour table turns
// it into the text colour with that coverage as alpha. Several strips: the
// image itself is the atlas and keeps its own colours.
#include <QImage>
#include <QPixmap>

#include "CAppsFont.h"
#include "Vec.h"

class QPainter;

class VantelFont : public CAppsFont {
public:
    struct CharData {
        TInt32 x;      // left column in the atlas
        TInt32 y;      // top row in the atlas
        TInt32 width;  // also the advance
    };
    static constexpr TInt32 kAtlasWidth = 1000;

    // Builds the font from an image (converted to ARGB32). An image with a
    // marker in column 1 of its single marker row throws
    // ErrorHandling::InvalidArgument.
    explicit VantelFont(const QImage& image);
    // Decodes a font image; false when the data is empty or undecodable.
    static bool decode(const TUint8* bytes, TInt32 length, QImage& image);

    TInt32 ascent() const override { return mAscent; }
    TInt32 height() const override { return mHeight; }
    TInt32 stringWidth(const OString& text, TInt32 start, TInt32 count) const override;
    TInt32 charsThatFit(const OString& text, TInt32 start, TInt32 count, TInt32 maxWidth) const override;
    TInt32 fontType() const override { return Bitmap; }
    TInt32 outsideHeapSize() const override;

    // Draws the selection with the top-left corner of its first glyph cell at
    // (x, y) in `colour`; a colour alpha other than 255 draws translucently.
    void drawString(QPainter& painter, const OString& text, TInt32 x, TInt32 y, TUint32 colour, TInt32 start,
                    TInt32 count);

    // The glyph of a character, or null for one the font does not have.
    const CharData* glyph(TUint16 character) const;
    TInt32 glyphCount() const { return mGlyphs.size(); }
    const QImage& atlas() const { return mAtlas; }
    // How often the font pixmap was made from the atlas.
    TInt32 pixmapBuilds() const { return mPixmapBuilds; }

private:
    void buildSingleStrip(const QImage& image);
    void buildMultiStrip(const QImage& image);
    // The font pixmap for an opaque colour, rebuilt only when that changes.
    const QPixmap& pixmapFor(TUint32 colour);

    TInt32 mAscent = 0;
    TInt32 mHeight = 0;
    Vec<CharData> mGlyphs;
    QImage mAtlas;
    QPixmap mPixmap;
    TUint32 mAtlasColour = 0xFFFFFFFFu;
    TInt32 mPixmapBuilds = 0;
};
