/*
 * Draws onto a QPainter held for the container's life. The constructors begin it on a device or on
 * a bitmap's current pixmap and apply one fixed setup. Every draw first checks that painting has
 * not ended. Bitmap draws go through withPixmap, which fetches each source's current pixmap, wraps
 * the draw in a saved state when opacity or transforms change it, and copies a source that is the
 * surface itself.
 */
#include "GraphicsContainer.h"

#include <QLine>
#include <QPixmap>
#include <QtGlobal>

#include "BitmapContainer.h"
#include "CAppsFont.h"
#include "ErrorHandling.h"
#include "VantelFont.h"

namespace {
// Coordinates far beyond any canvas: the whole of the surface.
constexpr TInt32 kWholeSurface = 32768;
}  // namespace

GraphicsContainer::GraphicsContainer(QPaintDevice* device, const QTransform& transform) : mDevice(device) {
    // A null device leaves mDevice null, so the container is inactive from the start and every
    // draw returns at once.
    if (!mDevice) return;
    mPainter.begin(mDevice);
    setUp();
    if (!transform.isIdentity()) mPainter.setTransform(transform);
}

GraphicsContainer::GraphicsContainer(BitmapContainer& bitmap) {
    TInt32 width = 0, height = 0;
    bitmap.getSize(width, height);
    // The product is taken in 64 bits, because 65536 by 65536 would wrap to 0 in 32 bits and
    // throw.
    if (TInt64(width) * height == 0) ErrorHandling::throwError(ErrorHandling::VM, "GraphicsContainer: invalid bitmap");
    // pixmapForDrawing flushes any pending pixel writes into the pixmap before the painter opens
    // on it.
    mPixmapReference = bitmap.pixmapForDrawing();
    mDevice = mPixmapReference.data();
    mPainter.begin(mDevice);
    setUp();
}

GraphicsContainer::~GraphicsContainer() {
    end();
}

void GraphicsContainer::setUp() {
    QFont font = mPainter.font();
    font.setPixelSize(CAppsFont::kDefaultPixelSize);
    mPainter.setFont(font);
    mPainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    mPainter.setRenderHint(QPainter::Antialiasing, false);
}

void GraphicsContainer::end() {
    if (!mDevice) return;
    // The painter ends before the pixmap reference is dropped, so it never outlives the device it
    // paints.
    if (mPainter.isActive()) mPainter.end();
    mDevice = nullptr;
    mPixmapReference.reset();
}

void GraphicsContainer::clear(TUint32 colour) {
    if (!isActive()) return;
    mPainter.fillRect(QRect(0, 0, kWholeSurface, kWholeSurface), toQColor(colour));
}

void GraphicsContainer::fillRect(TInt32 x, TInt32 y, TInt32 width, TInt32 height, TUint32 colour) {
    if (!isActive()) return;
    mPainter.fillRect(QRect(x, y, width, height), toQColor(colour));
}

void GraphicsContainer::drawLine(TInt32 x1, TInt32 y1, TInt32 x2, TInt32 y2, TUint32 colour) {
    if (!isActive()) return;
    mPainter.setPen(toQColor(colour));
    const QLine line(x1, y1, x2, y2);
    mPainter.drawLines(&line, 1);
}

template <class Draw>
void GraphicsContainer::withPixmap(BitmapContainer* bitmap, TInt32 alpha, bool changesState, Draw draw) {
    if (!bitmap) {
        qWarning("Null BitmapContainer");
        return;
    }
    if (!isActive()) return;
    // Saving the painter's state costs more than a small blit: an opaque draw
    // that changes nothing in it goes without.
    const bool saves = changesState || alpha != 255;
    // With alpha 128 the opacity is 128 / 255, about 0.5; the restore undoes it, so later draws
    // are opaque again.
    if (saves) mPainter.save();
    if (alpha != 255) mPainter.setOpacity(alpha / 255.0);
    const QSharedPointer<QPixmap>& pixmap = bitmap->pixmapForDrawing();
    // A pixmap cannot be drawn onto itself: draw a copy of its picture then.
    if (pixmap == mPixmapReference)
        draw(pixmap->copy());
    else
        draw(*pixmap);
    if (saves) mPainter.restore();
}

void GraphicsContainer::drawBitmap(BitmapContainer* bitmap, TInt32 x, TInt32 y, TInt32 alpha) {
    withPixmap(bitmap, alpha, false, [&](const QPixmap& pixmap) { mPainter.drawPixmap(QPointF(x, y), pixmap); });
}

void GraphicsContainer::drawBitmapRegion(BitmapContainer* bitmap, TInt32 x, TInt32 y, TInt32 sourceX, TInt32 sourceY,
                                         TInt32 width, TInt32 height, TInt32 alpha) {
    if (width <= 0 || height <= 0) return;
    withPixmap(bitmap, alpha, false, [&](const QPixmap& pixmap) {
        mPainter.drawPixmap(QRectF(x, y, width, height), pixmap, QRectF(sourceX, sourceY, width, height));
    });
}

void GraphicsContainer::drawTiled(TInt32 x, TInt32 y, TInt32 width, TInt32 height, BitmapContainer* bitmap, TInt32 dx,
                                  TInt32 dy, TInt32 alpha) {
    if (width <= 0 || height <= 0) return;
    withPixmap(bitmap, alpha, false, [&](const QPixmap& pixmap) {
        if (pixmap.isNull()) return;
        // The pattern's origin inside the pixmap is (-dx, -dy), so with dx = 3 the tiles sit 3
        // pixels further right.
        mPainter.drawTiledPixmap(QRectF(x, y, width, height), pixmap, QPointF(-dx, -dy));
    });
}

void GraphicsContainer::drawTransformed(BitmapContainer* bitmap, TInt32 x, TInt32 y, double angle, double scaleX,
                                        double scaleY, TInt32 alpha) {
    withPixmap(bitmap, alpha, true, [&](const QPixmap& pixmap) {
        // A zero scale leaves nothing to draw.
        if (scaleX == 0.0 || scaleY == 0.0) return;
        // Smoothing is turned on only here, inside the saved state that changesState = true
        // requests, so the restore turns it off again.
        mPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        mPainter.translate(x, y);
        mPainter.rotate(-(angle * 180.0 / 3.141));
        mPainter.scale(scaleX, scaleY);
        // Applied last, so it acts first on the pixmap: its centre moves to the origin, is scaled
        // and turned there, then lands on (x, y).
        mPainter.translate(-pixmap.width() * 0.5, -pixmap.height() * 0.5);
        mPainter.drawPixmap(0, 0, pixmap);
    });
}

void GraphicsContainer::drawText(const OString& text, TInt32 x, TInt32 y, VantelFont& font, TUint32 colour,
                                 TInt32 start, TInt32 count) {
    if (!isActive()) return;
    font.drawString(mPainter, text, x, y, colour, start, count);
}

void GraphicsContainer::drawText(const OString& text, TInt32 x, TInt32 y, TUint32 colour, TInt32 start,
                                 TInt32 count) {
    if (!isActive() || count <= 0 || start < 0 || start >= text.length()) return;
    // The index of the last character drawn, clamped to the text: length 5, start 3 and count 10
    // give last 4, so two characters.
    const TInt32 last = count < text.length() - start ? start + count - 1 : text.length() - 1;
    mPainter.setPen(toQColor(colour));
    mPainter.drawText(QRect(x, y, kWholeSurface, kWholeSurface), Qt::AlignLeft | Qt::AlignTop,
                      text.substring(start, last).toQString());
}
