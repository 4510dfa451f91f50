#pragma once
// Images and bitmap fonts as heap objects: decoding bytes into a new bitmap
// handle or font, and loading them from files of the application directory.
#include "Heap.h"
#include "OString.h"
#include "Types.h"

class FrameworkServices;

namespace WrapperUtilities {

// Bitmaps, pixmaps and fonts need the GUI application object (on the
// offscreen platform where there is no display); without one this throws
// ErrorHandling::UnsupportedFeature instead of letting Qt abort.
void requireGraphics();

// A new kind-2 bitmap handle holding the decoded image, or 0 when the data
// is empty or not an image.
TInt32 decodeBitmap(VMHeap& heap, const TUint8* bytes, TInt32 count);
// A new bitmap font (a native object) in a new pointer cell; returns the
// cell, or 0 when the data is empty or not an image.
TInt32 decodeFont(VMHeap& heap, const TUint8* bytes, TInt32 count);

// The platform font (a native object) in a new pointer cell; returns the cell.
TInt32 newNativeFont(VMHeap& heap);

// Reads the file at `path` (relative to the application directory) and
// decodes it as a bitmap (bitmapFont false: the new handle) or as a bitmap
// font (true: the font's new cell). An empty path or file throws
// ErrorHandling::InvalidArgument, a file that cannot be opened or read
// ErrorHandling::IO; undecodable contents return 0.
TInt32 LoadBitmapFromFile(const OString& path, bool bitmapFont, FrameworkServices& services, VMHeap& heap);

}  // namespace WrapperUtilities
