#include "MainViewBase.h"

#include <QCoreApplication>

#include "ApplicationInterface.h"
#include "ErrorHandling.h"
#include "BitmapHandle.h"
#include "GraphicsContainer.h"
#include "Heap.h"

MainViewBase::MainViewBase(const CAppsString& applicationDirectory, std::ostream& errorStream)
    : QWidget(nullptr), EventLoopServices(applicationDirectory, errorStream) {}

void MainViewBase::repaint(TInt32 x, TInt32 y, TInt32 width, TInt32 height) {
    if (isCanvasRotated())
        update(y, this->height() - x - width, height, width);
    else
        update(x, y, width, height);
}

void MainViewBase::paintEvent(QPaintEvent*) {
    if (!mApplication || mDrawFailed) return;
    VMHeap& heap = *mApplication->vmHeap();
    QTransform rotation;
    if (isCanvasRotated()) {
        // Canvas point (cx, cy) lands on window point (cy, height - cx).
        rotation.translate(0, height());
        rotation.rotate(-90);
    }
    const TInt32 container =
        heap.createObject<GraphicsContainer>(BitmapHandle::kContainerHeapType, static_cast<QPaintDevice*>(this), rotation);
    GraphicsContainer& canvas = *heap.object<GraphicsContainer>(container, BitmapHandle::kContainerHeapType);
    const TInt32 handle = BitmapHandle::createCanvas(heap, container);
    // The collection that follows the draw callback must leave the container
    // to be ended here.
    heap.addRoot(container);
    try {
        mApplication->draw(handle);
    } catch (const ErrorHandlingException&) {
        // The error ends the runtime as one escaping start-up would; the
        // event loop cannot carry it, so it is kept for the entry.
        mDrawFailed = true;
        ErrorHandling::errorMessage(mDrawFailure);
        QCoreApplication::exit(1);
    }
    // The painter must not outlive the paint event, whenever the collector
    // reclaims the container.
    canvas.end();
    heap.removeRoot(container);
}
