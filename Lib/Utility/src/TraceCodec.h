#pragma once
// Big-endian encoding and decoding of trace-log nodes.
#include "AppsFileIO.h"
#include "Types.h"
#include "Vec.h"
#include "tracelog.h"

namespace Trace {

// Builds the bytes of nodes in memory.
class TraceEncoder {
public:
    void u8(TUint32 value) { mBytes.append(static_cast<signed char>(value & 0xff)); }
    void u16(TUint32 value);
    void u32(TUint32 value);
    // High 32 bits, then low 32 bits.
    void u64(TUint64 value);
    void raw(const signed char* bytes, TInt32 count);
    // Type, payload length and payload of a complete node.
    void node(const TraceLog::NodeBase& node);

    const Vec<signed char>& bytes() const { return mBytes; }
    void clear() { mBytes.clear(); }

private:
    Vec<signed char> mBytes;
};

// Reads big-endian values from a file; a short read throws
// ReadFailure "unexpected end of file".
namespace TraceDecode {
TUint8 u8(CAppsFileReader& reader);
TUint16 u16(CAppsFileReader& reader);
TUint32 u32(CAppsFileReader& reader);
TUint64 u64(CAppsFileReader& reader);
[[noreturn]] void fail(const CAppsString& text);
}  // namespace TraceDecode

}  // namespace Trace
