#include "GraphicsContainer.h"

#include <QLine>

GraphicsContainer::GraphicsContainer(QPaintDevice* device) : mDevice(device), mPainter(device) {
    QFont font = mPainter.font();
    font.setPixelSize(kDefaultFontPixelSize);
    mPainter.setFont(font);
    mPainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    mPainter.setRenderHint(QPainter::Antialiasing, false);
}

void GraphicsContainer::end() {
    if (!mDevice) return;
    mPainter.end();
    mDevice = nullptr;
}

QColor GraphicsContainer::colorOf(TUint32 argb) {
    return QColor(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF), int(argb >> 24));
}

void GraphicsContainer::clear(TUint32 argb) {
    if (!mDevice) return;
    mPainter.fillRect(QRect(QPoint(0, 0), QPoint(kClearExtent, kClearExtent)), colorOf(argb));
}

void GraphicsContainer::fillRect(TInt32 x, TInt32 y, TInt32 width, TInt32 height, TUint32 argb) {
    if (!mDevice) return;
    mPainter.fillRect(QRect(x, y, width, height), colorOf(argb));
}

void GraphicsContainer::drawLine(TInt32 x1, TInt32 y1, TInt32 x2, TInt32 y2, TUint32 argb) {
    if (!mDevice) return;
    mPainter.setPen(colorOf(argb));
    const QLine line(x1, y1, x2, y2);
    mPainter.drawLines(&line, 1);
}
