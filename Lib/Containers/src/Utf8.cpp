#include "Utf8.h"

namespace Utf8 {

namespace {

// Length of the sequence a lead byte starts, for each mode.
TInt32 sequenceLength(TUint8 lead, Mode mode) {
    if (lead < 0x80) return 1;
    if (mode == Mode::Lenient) return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    TInt32 n = 0;
    while (n < 8 && (lead & (0x80 >> n))) ++n;
    return n == 1 ? 0 : n;  // 10xxxxxx cannot lead
}

}  // namespace

Result decode(const TUint8* bytes, TInt32 count, Vec<TUint16>& out, Mode mode, TInt32* errorAt) {
    TInt32 i = 0;
    while (i < count) {
        TUint8 lead = bytes[i];
        TInt32 n = sequenceLength(lead, mode);
        if (n == 0) {
            if (errorAt) *errorAt = i;
            return Result::BadLeadByte;
        }
        if (n > count - i) {
            if (mode == Mode::Lenient) return Result::Ok;
            if (errorAt) *errorAt = i;
            return Result::Truncated;
        }
        if (n == 1) {
            out.append(lead);
            ++i;
            continue;
        }
        // The lead byte keeps 7 - n bits (at least none), each continuation six.
        TUint32 value = n < 7 ? lead & (0x7Fu >> n) : 0u;
        if (mode == Mode::Lenient && n == 2) value = lead & 0x1Fu;
        if (mode == Mode::Lenient && n == 4 && lead >= 0xF8) value = 0;  // not a real lead: its bits are ignored
        for (TInt32 k = 1; k < n; ++k) value = (value << 6) | (bytes[i + k] & 0x3Fu);
        if (n == 4 && value >= 0x10000 && value <= 0x10FFFF) {
            value -= 0x10000;
            out.append(TUint16(0xD800 | (value >> 10)));
            out.append(TUint16(0xDC00 | (value & 0x3FF)));
        } else {
            out.append(TUint16(value));
        }
        i += n;
    }
    return Result::Ok;
}

}  // namespace Utf8
