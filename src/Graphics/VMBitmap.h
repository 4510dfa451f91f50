#pragma once
// A picture that applications create, load, copy, scale, read and write pixel
// by pixel and draw from. Colours are 0xAARRGGBB words.
#include "GCObject.h"
#include "Types.h"
#include "Vec.h"

class VMBitmap : public GCObject {
public:
    // Replaces `out` with the picture encoded in `format` ("png", "jpg", ...);
    // returns whether the encoder succeeded.
    virtual bool encode(Vec<TUint8>& out, const char* format) = 0;
    // Makes this bitmap's picture the source's scaled to this bitmap's size,
    // smoothed when `quality` is 10.
    virtual void scaleFrom(VMBitmap* source, TInt32 quality) = 0;
    // Makes this bitmap's picture the source's region (x, y, w, h).
    virtual void copyRegionFrom(VMBitmap* source, TInt32 x, TInt32 y, TInt32 w, TInt32 h) = 0;
    virtual void fill(TUint32 colour) = 0;
    virtual TUint32 getPixel(TInt32 x, TInt32 y) = 0;
    virtual void setPixel(TInt32 x, TInt32 y, TUint32 colour) = 0;
    virtual void getSize(TInt32& width, TInt32& height) const = 0;
};
