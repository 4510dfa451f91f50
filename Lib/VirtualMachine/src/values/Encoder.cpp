/*
 * Converts between OString code units and UTF-8 bytes: encoding hands the string to
 * OString::toUtf8, while decoding runs Utf8::decode in strict mode and turns each failure result
 * into a thrown error before a string is built.
 */
#include "Encoder.h"

#include "ErrorHandling.h"
#include "Utf8.h"

namespace Encoder {

Vec<TUint8> encodeUtf8(const OString& text) {
    Vec<TUint8> out;
    text.toUtf8(out);
    return out;
}

OString decodeUtf8(const TUint8* bytes, TInt32 count) {
    // A negative count is refused before any byte is read.
    if (count < 0) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    Vec<TUint16> units;
    if (count > 0) units.reserve(count);  // never more units than bytes
    switch (Utf8::decode(bytes, count, units, Utf8::Mode::Strict)) {
        case Utf8::Result::Ok:
            break;
        case Utf8::Result::BadLeadByte:
            ErrorHandling::throwError(ErrorHandling::DataFormat);
        case Utf8::Result::Truncated:
            ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds);
    }
    return OString(units.data(), units.size());
}

}  // namespace Encoder
