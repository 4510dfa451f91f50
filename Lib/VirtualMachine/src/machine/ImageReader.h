#pragma once
// A forward, bounds-checked read position over the bytes of an image. Every
// read past the end throws InvalidArgument; nothing here allocates.
#include "Types.h"

class ImageReader {
public:
    ImageReader(const TUint8* bytes, TInt32 size, TInt32 position = 0);

    TInt32 position() const { return mPosition; }
    TInt32 size() const { return mSize; }
    TInt32 remaining() const { return mSize - mPosition; }
    const TUint8* bytes() const { return mBytes; }

    TUint8 readByte();
    // An unsigned value of 1, 2 or 4 bytes; any other width throws Runtime
    // with "OPENBYTOCE READ VALUE EXCEPTION".
    TUint32 readValue(TInt32 width);
    // A 4-byte count of records that take at least `minimumRecordBytes` each.
    // A value of 0x80000000 or more counts as 0. A count that the remaining
    // bytes cannot hold throws InvalidArgument, so callers may reserve for it.
    TInt32 readCount(TInt32 minimumRecordBytes);
    // A count read with another width, checked the same way.
    TInt32 checkCount(TUint32 count, TInt32 minimumRecordBytes) const;
    // The next n bytes (n >= 0).
    const TUint8* readBytes(TInt32 n);
    // A string: a 4-byte length, then that many bytes. Returns the bytes.
    const TUint8* readString(TInt32& length);

private:
    const TUint8* mBytes;
    TInt32 mSize;
    TInt32 mPosition;
};
