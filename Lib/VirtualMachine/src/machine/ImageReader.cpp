/*
 * Implements the bounds-checked reader through which the image parser takes every value, plus the
 * shared invalid-image throw. Each read checks the remaining bytes before it advances the
 * position, and counts are checked against a minimum record size so that callers can reserve
 * storage before reading.
 */
#include "ImageReader.h"

#include "ErrorHandling.h"
#include "ImageFormat.h"

namespace ImageFormat {
void throwInvalidImage() {
    ErrorHandling::throwError(ErrorHandling::Runtime, kInvalidImage);
}
}  // namespace ImageFormat

ImageReader::ImageReader(const TUint8* bytes, TInt32 size, TInt32 position)
    : mBytes(bytes), mSize(size < 0 ? 0 : size), mPosition(position) {
    // A position equal to the clamped size is allowed and leaves zero bytes remaining.
    if (position < 0 || position > mSize) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
}

TUint8 ImageReader::readByte() {
    return *readBytes(1);
}

TUint32 ImageReader::readValue(TInt32 width) {
    if (!ImageFormat::isValidWidth(width))
        ErrorHandling::throwError(ErrorHandling::Runtime, ImageFormat::kInvalidValueWidth);
    const TUint8* p = readBytes(width);
    TUint32 value = 0;
    // Assembles little-endian from the last byte down: bytes 0x34 0x12 at width 2 give 0x1234.
    for (TInt32 i = width - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

TInt32 ImageReader::checkCount(TUint32 count, TInt32 minimumRecordBytes) const {
    // The 64-bit product cannot overflow; 0x7FFFFFFF records of 9 bytes each would exceed 32 bits.
    if (TUint64(count) * TUint64(minimumRecordBytes) > TUint64(remaining()))
        ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    return TInt32(count);
}

TInt32 ImageReader::readCount(TInt32 minimumRecordBytes) {
    TUint32 value = readValue(4);
    // A value this large would turn negative as a TInt32, so it is read as zero records.
    if (value >= 0x80000000u) return 0;
    return checkCount(value, minimumRecordBytes);
}

const TUint8* ImageReader::readBytes(TInt32 n) {
    if (n < 0 || n > remaining()) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    const TUint8* p = mBytes ? mBytes + mPosition : mBytes;
    mPosition += n;
    return p;
}

const TUint8* ImageReader::readString(TInt32& length) {
    length = readCount(1);
    return readBytes(length);
}
