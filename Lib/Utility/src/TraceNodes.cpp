// Payloads of the trace-log nodes, read and written field by field in the
// same order.
#include "TraceCodec.h"
#include "tracelog.h"

namespace Trace {

using namespace TraceDecode;

void TraceLog::StringNode::read(CAppsFileReader& reader, TInt32 payloadLength) {
    // An odd trailing byte is not read here; readPayload then skips it to reach the end of the
    // payload.
    TInt32 units = payloadLength / 2;
    Vec<signed char> bytes;
    if (!reader.appendToVector(bytes, units * 2)) fail("unexpected end of file");
    CAppsString decoded;
    if (units > 0) decoded.reserve(units);
    // Each pair of bytes is one big-endian 16-bit code unit.
    for (TInt32 i = 0; i < units; ++i) decoded.append(TUint16((TUint8(bytes[2 * i]) << 8) | TUint8(bytes[2 * i + 1])));
    text = decoded;
}

void TraceLog::StringNode::write(TraceEncoder& out) const {
    for (TUint16 unit : text) out.u16(unit);
}

void TraceLog::DateTimeNode::read(CAppsFileReader& reader, TInt32) {
    // The length is ignored and the 7 fixed bytes are read. readPayload then skips any extra
    // bytes, or fails if these reads ran past the payload.
    year = u16(reader);
    month = u8(reader);
    day = u8(reader);
    hour = u8(reader);
    minute = u8(reader);
    second = u8(reader);
}

void TraceLog::DateTimeNode::write(TraceEncoder& out) const {
    out.u16(year);
    out.u8(month);
    out.u8(day);
    out.u8(hour);
    out.u8(minute);
    out.u8(second);
}

void TraceLog::DataNode::read(CAppsFileReader& reader, TInt32 payloadLength) {
    Vec<signed char> read;
    if (!reader.appendToVector(read, payloadLength)) fail("unexpected end of file");
    // bytes is replaced only after the whole payload was read, so a short read leaves it as it
    // was.
    bytes = std::move(read);
}

void TraceLog::DataNode::write(TraceEncoder& out) const {
    out.raw(bytes.data(), bytes.size());
}

void TraceLog::HeaderNode::read(CAppsFileReader& reader, TInt32) {
    // The read order must mirror write byte for byte. producer and created are nested nodes with
    // their own type and length, and readNode checks both.
    version = u8(reader);
    revision = u8(reader);
    readNode(reader, producer);
    reserved = u32(reader);
    readNode(reader, created);
    unitsPerSecond = u64(reader);
}

void TraceLog::HeaderNode::write(TraceEncoder& out) const {
    out.u8(version);
    out.u8(revision);
    out.node(producer);
    out.u32(reserved);
    out.node(created);
    out.u64(unitsPerSecond);
}

void TraceLog::LogNode::read(CAppsFileReader& reader, TInt32) {
    // These are 12 bytes: 8 of time and 4 of a. Derived nodes read this part first and then their
    // own fields.
    time = u64(reader);
    a = u32(reader);
}

void TraceLog::LogNode::write(TraceEncoder& out) const {
    out.u64(time);
    out.u32(a);
}

void TraceLog::EntityNode::read(CAppsFileReader& reader, TInt32 payloadLength) {
    LogNode::read(reader, payloadLength);
    // The payload is 24 bytes: the 12 of LogNode, then 4 of b and 8 of c.
    b = u32(reader);
    c = u64(reader);
}

void TraceLog::EntityNode::write(TraceEncoder& out) const {
    LogNode::write(out);
    out.u32(b);
    out.u64(c);
}

void TraceLog::BinaryNode::read(CAppsFileReader& reader, TInt32 payloadLength) {
    EntityNode::read(reader, payloadLength);
    // The nested text and data nodes make this payload variable. For a 3-unit string and 10 data
    // bytes it is 24 + (5 + 6) + (5 + 10) + 8 = 58 bytes.
    readNode(reader, text);
    readNode(reader, data);
    d = u32(reader);
    e = u32(reader);
}

void TraceLog::BinaryNode::write(TraceEncoder& out) const {
    EntityNode::write(out);
    out.node(text);
    out.node(data);
    out.u32(d);
    out.u32(e);
}

void TraceLog::PairNode::read(CAppsFileReader& reader, TInt32 payloadLength) {
    LogNode::read(reader, payloadLength);
    // These are 16 bytes. Method-call, start-trace and exception-caught nodes use this layout
    // unchanged.
    b = u32(reader);
}

void TraceLog::PairNode::write(TraceEncoder& out) const {
    LogNode::write(out);
    out.u32(b);
}

void TraceLog::MessageNode::read(CAppsFileReader& reader, TInt32 payloadLength) {
    LogNode::read(reader, payloadLength);
    readNode(reader, message);
}

void TraceLog::MessageNode::write(TraceEncoder& out) const {
    LogNode::write(out);
    out.node(message);
}

void TraceLog::ExceptionThrownNode::read(CAppsFileReader& reader, TInt32 payloadLength) {
    PairNode::read(reader, payloadLength);
    // These are 20 bytes: the pair layout, then c.
    c = u32(reader);
}

void TraceLog::ExceptionThrownNode::write(TraceEncoder& out) const {
    PairNode::write(out);
    out.u32(c);
}

}  // namespace Trace
