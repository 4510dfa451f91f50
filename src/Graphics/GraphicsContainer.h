#pragma once
// GraphicsContainer: a drawing surface in the machine's heap, a QPainter open
// on a paint device (here the window, during a paint event). Ending it closes
// the painter; later drawing does nothing.
#include <QPainter>

#include "GCObject.h"
#include "HeapEntry.h"
#include "Types.h"

class QPaintDevice;

class GraphicsContainer : public GCObject {
public:
    static constexpr TInt32 kHeapType = GC_CODE_NATIVE;
    // The pixel size of the default font.
    static constexpr int kDefaultFontPixelSize = 40;
    // Clearing fills from the origin to this point.
    static constexpr int kClearExtent = 32767;

    // Opens the painter on the device.
    explicit GraphicsContainer(QPaintDevice* device);
    ~GraphicsContainer() override { end(); }
    GraphicsContainer(const GraphicsContainer&) = delete;
    GraphicsContainer& operator=(const GraphicsContainer&) = delete;

    // Closes the painter; later calls do nothing.
    void end();
    bool isActive() const { return mDevice != nullptr; }
    QPainter& painter() { return mPainter; }

    // A colour 0xAARRGGBB as Qt's colour.
    static QColor colorOf(TUint32 argb);

    void clear(TUint32 argb);
    void fillRect(TInt32 x, TInt32 y, TInt32 width, TInt32 height, TUint32 argb);
    void drawLine(TInt32 x1, TInt32 y1, TInt32 x2, TInt32 y2, TUint32 argb);

private:
    QPaintDevice* mDevice;
    QPainter mPainter;
};
