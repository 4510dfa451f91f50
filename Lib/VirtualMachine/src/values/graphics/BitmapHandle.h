#pragma once
// The bitmap handle: the small heap entry (plain words, heap type 16) through
// which bytecode refers to anything drawn or drawn onto.
//
//   word 0  kind: 1 the drawing context of an existing graphics container
//           (the host's canvas), 2 a bitmap
//   word 1  the graphics container (kind 2: the one drawing into the bitmap,
//           made on first use and discarded when the bitmap is read)
//   word 2  kind 2: the bitmap, 0 for a bitmap without pixels
//
// The collector marks words 1 and 2 by the handle's heap type. Bytecode can
// write these words, so every reference read from them is checked against
// the heap (live entry, expected heap type and class) before it is used.
#include "BitmapContainer.h"
#include "GraphicsContainer.h"
#include "Heap.h"
#include "HeapEntry.h"

class BitmapHandle {
public:
    static constexpr TInt32 kHeapType = GC_CODE_BITMAP_HANDLE;
    static constexpr TInt32 kBitmapHeapType = GC_CODE_BITMAP;
    static constexpr TInt32 kContainerHeapType = GC_CODE_NATIVE;
    enum Kind : TInt32 { Canvas = 1, Bitmap = 2 };

    // A new kind-2 handle holding `bitmap` (0: without pixels).
    static TInt32 create(VMHeap& heap, TInt32 bitmap);
    // A new kind-1 handle on an existing container.
    static TInt32 createCanvas(VMHeap& heap, TInt32 container);
    // A new bitmap (heap type 5) of that size, not filled; a size of more
    // than BitmapContainer::kMaxPixels throws ErrorHandling::InvalidArgument "Bitmap too large".
    static TInt32 newBlankBitmap(VMHeap& heap, TInt32 width, TInt32 height);
    // A new bitmap of that size filled with `colour`; 0 when either side is 0.
    static TInt32 newBitmap(VMHeap& heap, TInt32 width, TInt32 height, TUint32 colour);

    static constexpr TInt32 kWords = 3;

    // The handle at `reference`; anything but a live handle throws
    // ErrorHandling::Runtime.
    BitmapHandle(VMHeap& heap, TInt32 reference)
        : mHeap(heap), mReference(reference), mWords(checkedWords(heap, reference)) {}

    TInt32 reference() const { return mReference; }
    TInt32 kind() const { return mWords[0]; }
    // The container to draw with: "Invalid object type ID" (code 10) for a
    // kind other than 1 and 2; a kind-2 handle makes one for its bitmap
    // ("GraphicsContainer: invalid bitmap" when it has no pixels).
    GraphicsContainer& container() {
        // The common case: a bitmap already being drawn into.
        if (kind() == Bitmap && mWords[1]) return *mHeap.object<GraphicsContainer>(mWords[1], kContainerHeapType);
        return otherContainer();
    }
    // The bitmap of a kind-2 handle, null without pixels; other kinds throw
    // code 10 "Invalid typeid on bitmap".
    BitmapContainer* bitmap();
    TInt32 bitmapReference();
    // Ends the drawing into a kind-2 handle's bitmap so that its pixels hold
    // everything drawn; other kinds throw code 10 "Invalid bitmap handle".
    void finishDrawing() {
        requireBitmapKind("Invalid bitmap handle");
        if (mWords[1]) endContainer();
    }
    // The bitmap to draw from: finishDrawing(), then bitmap().
    BitmapContainer* finishedBitmap() {
        finishDrawing();
        const TInt32 pixels = mWords[2];
        return pixels ? mHeap.object<BitmapContainer>(pixels, kBitmapHeapType) : nullptr;
    }
    // Gives a kind-2 handle another bitmap (0: none), freeing the old one.
    void replaceBitmap(TInt32 bitmap);
    // Size of the bitmap, 0 x 0 without pixels.
    void size(TInt32& width, TInt32& height);

private:
    static TInt32* checkedWords(VMHeap& heap, TInt32 reference) {
        HeapEntry* entry = heap.liveEntry(reference);
        if (entry->gcData != 0 || entry->gcCode != kHeapType || entry->size < kWords * 4) refuseHandle();
        return entry->words();
    }
    [[noreturn]] static void refuseHandle();
    void requireBitmapKind(const char* detail) const {
        if (kind() != Bitmap) refuseKind(detail);
    }
    [[noreturn]] static void refuseKind(const char* detail);
    void endContainer();
    GraphicsContainer& otherContainer();

    VMHeap& mHeap;
    TInt32 mReference;
    // The handle's words: a live handle stays where it is while a native runs.
    TInt32* mWords;
};
