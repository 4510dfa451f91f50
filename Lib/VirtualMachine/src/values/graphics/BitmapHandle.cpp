/*
 * Creates bitmap handles and bitmaps on the VM heap and reads or rewrites a handle's words. Each
 * reference taken from those words goes through mHeap.object with its expected heap type before
 * use. Drawing into a kind-2 bitmap uses a container created lazily in word 1 and freed by
 * endContainer.
 */
#include "BitmapHandle.h"

#include "ErrorHandling.h"
#include "WrapperUtilities.h"

TInt32 BitmapHandle::create(VMHeap& heap, TInt32 bitmap) {
    const TInt32 reference = heap.allocateWords(kWords, kHeapType);
    TInt32* words = HeapEntry::ofReference(reference)->words();
    words[0] = Bitmap;
    words[2] = bitmap;
    return reference;
}

TInt32 BitmapHandle::createCanvas(VMHeap& heap, TInt32 container) {
    // Called only for its check: a container reference of the wrong heap type throws before any
    // handle is allocated.
    heap.object<GraphicsContainer>(container, kContainerHeapType);
    const TInt32 reference = heap.allocateWords(kWords, kHeapType);
    TInt32* words = HeapEntry::ofReference(reference)->words();
    words[0] = Canvas;
    words[1] = container;
    return reference;
}

TInt32 BitmapHandle::newBlankBitmap(VMHeap& heap, TInt32 width, TInt32 height) {
    WrapperUtilities::requireGraphics();
    // Multiplied in 64 bits so that large sides cannot overflow the comparison.
    if (TInt64(width) * height > BitmapContainer::kMaxPixels)
        ErrorHandling::throwError(ErrorHandling::InvalidArgument, "Bitmap too large");
    return heap.createObject<BitmapContainer>(kBitmapHeapType, width, height);
}

TInt32 BitmapHandle::newBitmap(VMHeap& heap, TInt32 width, TInt32 height, TUint32 colour) {
    // Either side 0 returns 0 before requireGraphics or the size check runs.
    if (width == 0 || height == 0) return 0;
    const TInt32 reference = newBlankBitmap(heap, width, height);
    heap.object<BitmapContainer>(reference, kBitmapHeapType)->fill(colour);
    return reference;
}

void BitmapHandle::refuseHandle() {
    ErrorHandling::throwError(ErrorHandling::Runtime, "not a bitmap handle");
}

void BitmapHandle::refuseKind(const char* detail) {
    ErrorHandling::throwError(ErrorHandling::VM, detail);
}

GraphicsContainer& BitmapHandle::otherContainer() {
    const TInt32 k = kind();
    if (k != Canvas && k != Bitmap) ErrorHandling::throwError(ErrorHandling::VM, "Invalid object type ID");
    // A kind-1 handle goes straight to its stored container; a kind-2 handle without one gets a
    // new container over its pixels, remembered in word 1.
    if (k == Bitmap && mWords[1] == 0) {
        BitmapContainer* pixels = bitmap();
        if (!pixels) ErrorHandling::throwError(ErrorHandling::VM, "GraphicsContainer: invalid bitmap");
        mWords[1] = mHeap.createObject<GraphicsContainer>(kContainerHeapType, *pixels);
    }
    return *mHeap.object<GraphicsContainer>(mWords[1], kContainerHeapType);
}

TInt32 BitmapHandle::bitmapReference() {
    // bitmap() runs first, so a handle of another kind throws, and a stored 0 gives 0.
    return bitmap() ? mWords[2] : 0;
}

BitmapContainer* BitmapHandle::bitmap() {
    requireBitmapKind("Invalid typeid on bitmap");
    const TInt32 reference = mWords[2];
    return reference ? mHeap.object<BitmapContainer>(reference, kBitmapHeapType) : nullptr;
}

void BitmapHandle::endContainer() {
    const TInt32 container = mWords[1];
    // Checked first: a word bytecode overwrote must not free another object.
    mHeap.object<GraphicsContainer>(container, kContainerHeapType);
    mWords[1] = 0;
    mHeap.free(container);
}

void BitmapHandle::replaceBitmap(TInt32 replacement) {
    requireBitmapKind("Invalid bitmap handle");
    const TInt32 old = bitmapReference();
    mWords[2] = replacement;
    // The old bitmap is freed only when it differs, so replacing a bitmap with itself keeps it
    // alive.
    if (old && old != replacement) mHeap.free(old);
}

void BitmapHandle::size(TInt32& width, TInt32& height) {
    width = height = 0;
    if (BitmapContainer* pixels = bitmap()) pixels->getSize(width, height);
}
