/*
 * Writes big-endian integers and whole nodes into an in-memory vector. It also reads big-endian
 * integers back from a file and throws ReadFailure when the bytes run out.
 */
#include "TraceCodec.h"

namespace Trace {

// Each u8 keeps only the low 8 bits, so u16(0x12345) writes 0x23 then 0x45.
void TraceEncoder::u16(TUint32 value) {
    u8(value >> 8);
    u8(value);
}

void TraceEncoder::u32(TUint32 value) {
    u16(value >> 16);
    u16(value);
}

void TraceEncoder::u64(TUint64 value) {
    u32(TUint32(value >> 32));
    u32(TUint32(value));
}

void TraceEncoder::raw(const signed char* bytes, TInt32 count) {
    for (TInt32 i = 0; i < count; ++i) mBytes.append(bytes[i]);
}

void TraceEncoder::node(const TraceLog::NodeBase& node) {
    u8(TUint32(node.typeCode()));
    TInt32 lengthAt = mBytes.size();
    // The length is not known until the payload is written, so four zero bytes hold its place and
    // are patched below. A 6-byte payload gives 00 00 00 06. Nested nodes patch their own slots
    // the same way.
    u32(0);
    node.write(*this);
    TUint32 length = TUint32(mBytes.size() - lengthAt - 4);
    for (TInt32 i = 0; i < 4; ++i) mBytes[lengthAt + i] = static_cast<signed char>(length >> (24 - 8 * i));
}

namespace TraceDecode {

void fail(const CAppsString& text) {
    throw TraceLog::ReadFailure{text};
}

namespace {
TUint64 bigEndian(CAppsFileReader& reader, TInt32 count) {
    TUint8 bytes[8];
    if (!reader.readBytes(bytes, count)) fail("unexpected end of file");
    TUint64 value = 0;
    // Bytes 01 02 give 0x0102.
    for (TInt32 i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}
}  // namespace

TUint8 u8(CAppsFileReader& reader) {
    return TUint8(bigEndian(reader, 1));
}
TUint16 u16(CAppsFileReader& reader) {
    return TUint16(bigEndian(reader, 2));
}
TUint32 u32(CAppsFileReader& reader) {
    return TUint32(bigEndian(reader, 4));
}
TUint64 u64(CAppsFileReader& reader) {
    return bigEndian(reader, 8);
}

}  // namespace TraceDecode

}  // namespace Trace
