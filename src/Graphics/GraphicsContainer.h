#pragma once
// A drawing surface: a QPainter open on a paint device, either the window
// (or any device the host paints) or a bitmap's pixmap. A container on a
// bitmap keeps that pixmap alive while it paints, even if the bitmap replaces
// its pixmap meanwhile. Once ended, drawing on it does nothing.
#include <QPainter>
#include <QSharedPointer>
#include <QTransform>

#include "GCObject.h"
#include "OString.h"
#include "Types.h"

class BitmapContainer;
class QPaintDevice;
class QPixmap;
class VantelFont;

class GraphicsContainer : public GCObject {
public:
    // On a device the caller keeps alive until the end; `transform` maps the
    // canvas onto the device (the rotation of a portrait canvas).
    explicit GraphicsContainer(QPaintDevice* device, const QTransform& transform = QTransform());
    // On a bitmap; a bitmap without pixels throws ErrorHandling::VM
    // "GraphicsContainer: invalid bitmap".
    explicit GraphicsContainer(BitmapContainer& bitmap);
    ~GraphicsContainer() override;
    GraphicsContainer(const GraphicsContainer&) = delete;
    GraphicsContainer& operator=(const GraphicsContainer&) = delete;

    // Ends painting; later ends do nothing.
    void end();
    bool isActive() const { return mDevice != nullptr; }
    QPainter& painter() { return mPainter; }

    void clear(TUint32 colour);
    void fillRect(TInt32 x, TInt32 y, TInt32 width, TInt32 height, TUint32 colour);
    void drawLine(TInt32 x1, TInt32 y1, TInt32 x2, TInt32 y2, TUint32 colour);
    // Bitmap draws: alpha 255 is opaque, any other value an opacity of
    // alpha / 255. A null bitmap draws nothing and warns.
    void drawBitmap(BitmapContainer* bitmap, TInt32 x, TInt32 y, TInt32 alpha);
    void drawBitmapRegion(BitmapContainer* bitmap, TInt32 x, TInt32 y, TInt32 sourceX, TInt32 sourceY, TInt32 width,
                          TInt32 height, TInt32 alpha);
    // Fills the rectangle with tiles of the bitmap, the pattern moved by (dx, dy).
    void drawTiled(TInt32 x, TInt32 y, TInt32 width, TInt32 height, BitmapContainer* bitmap, TInt32 dx, TInt32 dy,
                   TInt32 alpha);
    // Draws the bitmap centred on (x, y), turned counter-clockwise by `angle`
    // radians and scaled by (scaleX, scaleY).
    void drawTransformed(BitmapContainer* bitmap, TInt32 x, TInt32 y, double angle, double scaleX, double scaleY,
                         TInt32 alpha);
    void drawText(const OString& text, TInt32 x, TInt32 y, VantelFont& font, TUint32 colour, TInt32 start,
                  TInt32 count);
    // In the painter's own font (the platform font at the default pixel size).
    void drawText(const OString& text, TInt32 x, TInt32 y, TUint32 colour, TInt32 start, TInt32 count);

    static QColor toQColor(TUint32 colour) {
        return QColor(int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF), int(colour >> 24));
    }

private:
    void setUp();
    // Runs `draw` with the bitmap's current pixmap at the alpha's opacity, in a
    // saved painter state when the alpha or `changesState` needs one.
    template <class Draw>
    void withPixmap(BitmapContainer* bitmap, TInt32 alpha, bool changesState, Draw draw);

    QPaintDevice* mDevice = nullptr;
    QPainter mPainter;
    QSharedPointer<QPixmap> mPixmapReference;
};
