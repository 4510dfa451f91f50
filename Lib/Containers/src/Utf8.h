#pragma once
// The runtime's one UTF-8 decoder. Output is UTF-16: a four-byte sequence
// that encodes a code point above 0xFFFF becomes a surrogate pair; any other
// sequence becomes one unit holding the low 16 bits of its value.
// Continuation bytes are not checked for the 10xxxxxx pattern.
#include "Types.h"
#include "Vec.h"

namespace Utf8 {

enum class Mode {
    // A lead byte with n >= 2 leading one bits starts an n-byte sequence; a
    // continuation byte in lead position or a sequence cut off by the end is
    // an error.
    Strict,
    // As the image loader reads strings: 0x80..0xDF lead two-byte sequences,
    // 0xE0..0xEF three-byte, 0xF0..0xFF four-byte ones; a sequence cut off by
    // the end is dropped.
    Lenient,
};

enum class Result { Ok, BadLeadByte, Truncated };

// Appends the units decoded from `count` bytes to `out`; on an error stops
// and, when `errorAt` is given, stores the offset of the offending lead byte.
Result decode(const TUint8* bytes, TInt32 count, Vec<TUint16>& out, Mode mode = Mode::Strict,
              TInt32* errorAt = nullptr);

}  // namespace Utf8
