#pragma once
// The text encoding of the Encoder natives (group 28): strings to UTF-8 bytes
// and back.
#include "OString.h"
#include "Types.h"
#include "Vec.h"

namespace Encoder {

// Each code unit on its own, in one to three bytes.
Vec<TUint8> encodeUtf8(const OString& text);

// Strict UTF-8: a continuation byte (10xxxxxx) in lead position throws DataFormat,
// a sequence cut off by the end throws IndexOutOfBounds. A four-byte sequence becomes a
// surrogate pair, any other one unit holding the low 16 bits of its value.
OString decodeUtf8(const TUint8* bytes, TInt32 count);

}  // namespace Encoder
