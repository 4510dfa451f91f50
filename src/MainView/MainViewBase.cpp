#include "MainViewBase.h"

#include <QCoreApplication>

#include "ApplicationInterface.h"
#include "ErrorHandling.h"
#include "Graphics/GraphicsContainer.h"
#include "Heap.h"

namespace {

// A bitmap handle of kind 1: the drawing context of an existing container.
constexpr TInt32 kCanvasHandleKind = 1;
constexpr TInt32 kBitmapHandleWords = 3;

}  // namespace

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
    const TInt32 container = heap.createObject<GraphicsContainer>(GraphicsContainer::kHeapType, this);
    GraphicsContainer& canvas = *heap.object<GraphicsContainer>(container, GraphicsContainer::kHeapType);
    if (isCanvasRotated()) {
        // Canvas point (cx, cy) lands on window point (cy, height - cx).
        canvas.painter().translate(0, height());
        canvas.painter().rotate(-90);
    }
    const TInt32 handle = heap.allocateWords(kBitmapHandleWords, GC_CODE_BITMAP_HANDLE);
    TInt32* words = HeapEntry::ofReference(handle)->words();
    words[0] = kCanvasHandleKind;
    words[1] = container;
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
