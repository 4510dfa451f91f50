#include "BitmapHandle.h"

#include "ErrorHandling.h"
#include "WrapperUtilities.h"

namespace {
constexpr TInt32 kWords = 3;
}  // namespace

TInt32 BitmapHandle::create(VMHeap& heap, TInt32 bitmap) {
    const TInt32 reference = heap.allocateWords(kWords, kHeapType);
    TInt32* words = HeapEntry::ofReference(reference)->words();
    words[0] = Bitmap;
    words[2] = bitmap;
    return reference;
}

TInt32 BitmapHandle::createCanvas(VMHeap& heap, TInt32 container) {
    heap.object<GraphicsContainer>(container, kContainerHeapType);
    const TInt32 reference = heap.allocateWords(kWords, kHeapType);
    TInt32* words = HeapEntry::ofReference(reference)->words();
    words[0] = Canvas;
    words[1] = container;
    return reference;
}

TInt32 BitmapHandle::newBlankBitmap(VMHeap& heap, TInt32 width, TInt32 height) {
    WrapperUtilities::requireGraphics();
    if (TInt64(width) * height > BitmapContainer::kMaxPixels)
        ErrorHandling::throwError(ErrorHandling::InvalidArgument, "Bitmap too large");
    return heap.createObject<BitmapContainer>(kBitmapHeapType, width, height);
}

TInt32 BitmapHandle::newBitmap(VMHeap& heap, TInt32 width, TInt32 height, TUint32 colour) {
    if (width == 0 || height == 0) return 0;
    const TInt32 reference = newBlankBitmap(heap, width, height);
    heap.object<BitmapContainer>(reference, kBitmapHeapType)->fill(colour);
    return reference;
}

BitmapHandle::BitmapHandle(VMHeap& heap, TInt32 reference) : mHeap(heap), mReference(reference) {
    const HeapEntry* entry = heap.liveEntry(reference);
    if (entry->gcData != 0 || entry->gcCode != kHeapType || entry->size < kWords * 4)
        ErrorHandling::throwError(ErrorHandling::Runtime, "not a bitmap handle");
}

TInt32 BitmapHandle::word(TInt32 i) const {
    return HeapEntry::ofReference(mReference)->words()[i];
}

void BitmapHandle::setWord(TInt32 i, TInt32 value) {
    HeapEntry::ofReference(mReference)->words()[i] = value;
}

void BitmapHandle::requireBitmapKind(const char* detail) const {
    if (kind() != Bitmap) ErrorHandling::throwError(ErrorHandling::VM, detail);
}

GraphicsContainer& BitmapHandle::container() {
    const TInt32 k = kind();
    if (k != Canvas && k != Bitmap) ErrorHandling::throwError(ErrorHandling::VM, "Invalid object type ID");
    if (k == Bitmap && word(1) == 0) {
        BitmapContainer* pixels = bitmap();
        if (!pixels) ErrorHandling::throwError(ErrorHandling::VM, "GraphicsContainer: invalid bitmap");
        setWord(1, mHeap.createObject<GraphicsContainer>(kContainerHeapType, *pixels));
    }
    return *mHeap.object<GraphicsContainer>(word(1), kContainerHeapType);
}

TInt32 BitmapHandle::bitmapReference() {
    return bitmap() ? word(2) : 0;
}

BitmapContainer* BitmapHandle::bitmap() {
    requireBitmapKind("Invalid typeid on bitmap");
    const TInt32 reference = word(2);
    return reference ? mHeap.object<BitmapContainer>(reference, kBitmapHeapType) : nullptr;
}

void BitmapHandle::finishDrawing() {
    requireBitmapKind("Invalid bitmap handle");
    const TInt32 container = word(1);
    if (!container) return;
    // Checked first: a word bytecode overwrote must not free another object.
    mHeap.object<GraphicsContainer>(container, kContainerHeapType);
    setWord(1, 0);
    mHeap.free(container);
}

void BitmapHandle::replaceBitmap(TInt32 replacement) {
    requireBitmapKind("Invalid bitmap handle");
    const TInt32 old = bitmapReference();
    setWord(2, replacement);
    if (old && old != replacement) mHeap.free(old);
}

void BitmapHandle::size(TInt32& width, TInt32& height) {
    width = height = 0;
    if (BitmapContainer* pixels = bitmap()) pixels->getSize(width, height);
}
