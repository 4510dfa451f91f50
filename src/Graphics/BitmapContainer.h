#pragma once
// The bitmap: a QPixmap for fast drawing, plus a pixel cache (a QImage in
// ARGB32, not premultiplied, so its pixels are exactly the colour words) that
// exists only while pixels are read or written. At most one of the two is
// current: the first pixel access converts the pixmap into the cache once,
// and the next use of the pixmap converts the cache back and drops it.
#include <QImage>
#include <QPixmap>
#include <QSharedPointer>

#include "VMBitmap.h"

class BitmapContainer : public VMBitmap {
public:
    // The most pixels a picture may have (256 MB of 32-bit pixels): larger
    // ones, asked for or declared by an image's header, would exhaust the
    // process's memory.
    static constexpr TInt64 kMaxPixels = TInt64(1) << 26;

    // A blank bitmap; its pixels are undefined until filled or drawn. A
    // negative size gives a bitmap without pixels.
    BitmapContainer(TInt32 width, TInt32 height);
    explicit BitmapContainer(const QPixmap& pixmap);
    // A copy of another bitmap's current picture.
    BitmapContainer(const BitmapContainer& other);
    BitmapContainer& operator=(const BitmapContainer&) = delete;

    // Decodes an image (the format is found from the data). A negative length
    // throws ErrorHandling::IndexOutOfBounds; an empty or undecodable one, or
    // one of more than kMaxPixels, returns a null pixmap.
    static QPixmap decode(const TUint8* bytes, TInt32 length);
    // The same as an image, as the fonts read theirs.
    static QImage decodeImage(const TUint8* bytes, TInt32 length);

    // ---- VMBitmap
    bool encode(Vec<TUint8>& out, const char* format) override;
    void scaleFrom(VMBitmap* source, TInt32 quality) override;
    void copyRegionFrom(VMBitmap* source, TInt32 x, TInt32 y, TInt32 w, TInt32 h) override;
    void fill(TUint32 colour) override;
    // Positions outside the picture read 0 and write nothing.
    TUint32 getPixel(TInt32 x, TInt32 y) override;
    void setPixel(TInt32 x, TInt32 y, TUint32 colour) override;
    void getSize(TInt32& width, TInt32& height) const override;
    TInt32 outsideHeapSize() const override;

    bool isNull() const { return mPixmap->isNull(); }
    // The pixmap, current: flushes the pixel cache into a new pixmap first.
    // Holders of an earlier pixmap keep the earlier picture.
    const QSharedPointer<QPixmap>& pixmapForDrawing() {
        if (mCached) flushCache();
        return mPixmap;
    }
    bool hasCache() const { return mCached; }

    // How often pictures were converted between the two forms (for tests
    // and benchmarks of the cache).
    struct Conversions {
        long toImage = 0;
        long toPixmap = 0;
    };
    static Conversions conversions();

private:
    void ensureCache();
    void flushCache();
    // Replaces the picture, dropping the cache.
    void setPixmap(const QPixmap& pixmap);
    bool contains(TInt32 x, TInt32 y) const;

    QSharedPointer<QPixmap> mPixmap;
    QImage mCache;
    // Whether mCache is current (kept beside it: drawing asks for every blit).
    bool mCached = false;
};
