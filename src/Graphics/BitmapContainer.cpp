/*
 * Wraps a VM bitmap as a Qt pixmap held through a shared pointer, plus an ARGB32 image cache that
 * pixel reads, pixel writes and translucent fills work on. ensureCache converts the pixmap into
 * the cache once, flushCache turns the cache into a new pixmap, and setPixmap replaces the pixmap
 * and drops the cache. Both directions are counted in process-wide totals. Size always comes from
 * the pixmap, so edits in the cache never change it.
 */
#include "BitmapContainer.h"

#include <QBuffer>
#include <QImageReader>
#include <cstring>

#include "ErrorHandling.h"

namespace {
// Conversion counts shared by every container; conversions() returns them by value.
BitmapContainer::Conversions gConversions;

// Null when the VM bitmap is not a BitmapContainer, which callers treat as having no source.
BitmapContainer* bitmapOf(VMBitmap* bitmap) {
    return dynamic_cast<BitmapContainer*>(bitmap);
}
}  // namespace

// A non-positive width or height gives a null pixmap; e.g. 0 by 10 is null.
BitmapContainer::BitmapContainer(TInt32 width, TInt32 height)
    : mPixmap(QSharedPointer<QPixmap>::create(width > 0 && height > 0 ? QPixmap(width, height) : QPixmap())) {}

BitmapContainer::BitmapContainer(const QPixmap& pixmap) : mPixmap(QSharedPointer<QPixmap>::create(pixmap)) {}

// The copy gets its own pixmap, built from the source's cache when it has one, so pixel edits not
// yet flushed are kept.
BitmapContainer::BitmapContainer(const BitmapContainer& other)
    : VMBitmap(),
      mPixmap(QSharedPointer<QPixmap>::create(other.hasCache() ? QPixmap::fromImage(other.mCache)
                                                                : QPixmap(*other.mPixmap))) {}

QImage BitmapContainer::decodeImage(const TUint8* bytes, TInt32 length) {
    // A negative length is an index error, while no bytes at all simply give a null image.
    if (length < 0) ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds);
    if (length == 0 || !bytes) return QImage();
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), length);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header's size is checked before the pixels are allocated.
    const QSize size = reader.size();
    // The product is taken in 64 bits so it cannot overflow; e.g. a 20000 by 20000 header means
    // 400000000 pixels, refused whenever that exceeds kMaxPixels.
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPixels) return QImage();
    return reader.read();
}

QPixmap BitmapContainer::decode(const TUint8* bytes, TInt32 length) {
    const QImage image = decodeImage(bytes, length);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

BitmapContainer::Conversions BitmapContainer::conversions() {
    return gConversions;
}

void BitmapContainer::ensureCache() {
    // A failed conversion leaves mCached false, so a later call tries again, and each attempt is
    // counted.
    if (mCached || mPixmap->isNull()) return;
    mCache = mPixmap->toImage().convertToFormat(QImage::Format_ARGB32);
    mCached = !mCache.isNull();
    ++gConversions.toImage;
}

void BitmapContainer::flushCache() {
    // Writes the cache's edits into a fresh pixmap; setPixmap then drops the cache, so the next
    // pixel access converts again.
    setPixmap(QPixmap::fromImage(mCache));
    ++gConversions.toPixmap;
}

void BitmapContainer::setPixmap(const QPixmap& pixmap) {
    mPixmap = QSharedPointer<QPixmap>::create(pixmap);
    mCache = QImage();
    mCached = false;
}

bool BitmapContainer::contains(TInt32 x, TInt32 y) const {
    TInt32 width = 0, height = 0;
    getSize(width, height);
    return x >= 0 && y >= 0 && x < width && y < height;
}

bool BitmapContainer::encode(Vec<TUint8>& out, const char* format) {
    // The cache holds the newest pixels, so it is saved in preference to the pixmap; out is
    // resized only when some bytes came out.
    if (mPixmap->isNull() && !hasCache()) return false;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const bool saved = hasCache() ? mCache.save(&buffer, format, -1) : mPixmap->save(&buffer, format, -1);
    const QByteArray& bytes = buffer.data();
    if (!bytes.isEmpty()) {
        out.resize(bytes.size());
        std::memcpy(out.data(), bytes.constData(), size_t(bytes.size()));
    }
    return saved;
}

void BitmapContainer::scaleFrom(VMBitmap* source, TInt32 quality) {
    BitmapContainer* from = bitmapOf(source);
    if (!from || (from->mPixmap->isNull() && !from->hasCache())) return;
    TInt32 width = 0, height = 0;
    getSize(width, height);
    // Only quality 10 selects smooth scaling; any other value is fast.
    const Qt::TransformationMode mode = quality == 10 ? Qt::SmoothTransformation : Qt::FastTransformation;
    QPixmap scaled;
    // A target without pixels gets no pixels; Qt would warn and do the same.
    if (width > 0 && height > 0) {
        scaled = from->hasCache()
                     ? QPixmap::fromImage(from->mCache.scaled(width, height, Qt::IgnoreAspectRatio, mode))
                     : from->mPixmap->scaled(width, height, Qt::IgnoreAspectRatio, mode);
    }
    // The target keeps its own size and the source is stretched to it, e.g. any source into a 100
    // by 50 target becomes 100 by 50.
    setPixmap(scaled);
}

void BitmapContainer::copyRegionFrom(VMBitmap* source, TInt32 x, TInt32 y, TInt32 w, TInt32 h) {
    BitmapContainer* from = bitmapOf(source);
    if (!from || from->isNull() || isNull()) return;
    QPixmap region;
    // Qt copies the whole picture for an empty rectangle; an empty region is
    // a bitmap without pixels instead.
    if (w > 0 && h > 0) {
        const QRect rect(x, y, w, h);
        region = from->hasCache() ? QPixmap::fromImage(from->mCache.copy(rect)) : from->mPixmap->copy(rect);
    }
    // The bitmap takes the region's size in place of its own.
    setPixmap(region);
}

void BitmapContainer::fill(TUint32 colour) {
    // Alpha is the top byte: only a fully opaque colour such as 0xFF00FF00 is filled on the
    // pixmap, while 0x80FF0000 goes to the cache.
    if (colour >> 24 == 255) {
        pixmapForDrawing()->fill(QColor::fromRgba(colour));
        return;
    }
    // A translucent fill goes to the cache so that its alpha stays exact.
    ensureCache();
    if (hasCache()) mCache.fill(colour);
}

TUint32 BitmapContainer::getPixel(TInt32 x, TInt32 y) {
    // Coordinates outside the pixmap read as 0, before any conversion is paid for.
    if (!contains(x, y)) return 0;
    ensureCache();
    return mCache.pixel(x, y);
}

void BitmapContainer::setPixel(TInt32 x, TInt32 y, TUint32 colour) {
    if (!contains(x, y)) return;
    ensureCache();
    // The edit lives only in the cache; the pixmap keeps its old pixels until flushCache.
    mCache.setPixel(x, y, colour);
}

void BitmapContainer::getSize(TInt32& width, TInt32& height) const {
    width = mPixmap->width();
    height = mPixmap->height();
}

TInt32 BitmapContainer::outsideHeapSize() const {
    // Four bytes per pixmap pixel plus the cache's bytes, capped at the largest TInt32; e.g. 100
    // by 100 with a cache gives 40000 + 40000 = 80000.
    const qint64 bytes = qint64(mPixmap->width()) * mPixmap->height() * 4 + (hasCache() ? mCache.sizeInBytes() : 0);
    return bytes > 0x7FFFFFFF ? 0x7FFFFFFF : TInt32(bytes);
}
