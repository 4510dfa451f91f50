#include "Compress.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "AppsFileIO.h"

namespace {

// Output window handed to each deflate and inflate call.
constexpr TInt32 kWindow = 2048;

static_assert(Z_STREAM_ERROR == (-2) && Z_STREAM_END == 1, "assertion texts name zlib's values");

// A z_stream that is ended whichever way the operation leaves.
class ZStream {
public:
    enum Kind { Deflate, Inflate };
    explicit ZStream(Kind kind) : mKind(kind) { std::memset(&stream, 0, sizeof stream); }
    ~ZStream() {
        if (!mStarted) return;
        if (mKind == Deflate)
            deflateEnd(&stream);
        else
            inflateEnd(&stream);
    }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;

    bool start(int level = Z_DEFAULT_COMPRESSION) {
        mStarted = (mKind == Deflate ? deflateInit(&stream, level) : inflateInit(&stream)) == Z_OK;
        return mStarted;
    }
    void setInput(const signed char* bytes, TInt32 count) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<signed char*>(bytes));
        stream.avail_in = uInt(count);
    }

    z_stream stream;

private:
    Kind mKind;
    bool mStarted = false;
};

// Runs `step` (deflate or inflate) into a window at the end of `output` and
// keeps what it produced. Returns zlib's result; `filled` tells whether the
// whole window was used. False in `room` when the output cannot grow further.
template <typename Step>
int stepIntoVector(ZStream& z, Vec<signed char>& output, Step step, bool& filled, bool& room) {
    TInt32 size = output.size();
    room = size <= 0x7fffffff - kWindow;
    if (!room) return Z_MEM_ERROR;
    if (output.capacity() - size < kWindow) output.reserve(std::max(size + kWindow, (5 * size) / 4 + 8));
    output.resize(size + kWindow);
    z.stream.next_out = reinterpret_cast<Bytef*>(output.data() + size);
    z.stream.avail_out = kWindow;
    int ret = step(&z.stream);
    output.resize(size + kWindow - TInt32(z.stream.avail_out));
    filled = z.stream.avail_out == 0;
    return ret;
}

bool isDataFault(int ret) {
    return ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR;
}

}  // namespace

bool ZLib::compress(const Vec<signed char>& input, Vec<signed char>& output, int level) {
    output = Vec<signed char>();
    if (input.isEmpty()) return true;
    ZStream z(ZStream::Deflate);
    if (!z.start(level)) return false;
    z.setInput(input.data(), input.size());
    int ret;
    bool filled, room;
    do {
        ret = stepIntoVector(
            z, output, [](z_stream* s) { return deflate(s, Z_FINISH); }, filled, room);
        if (!room) return false;
        MCB_ASSERT(ret != (-2));
    } while (filled);
    MCB_ASSERT(z.stream.avail_in == 0);
    MCB_ASSERT(ret == 1);
    return true;
}

bool ZLib::unCompress(const Vec<signed char>& input, Vec<signed char>& output) {
    output = Vec<signed char>();
    if (input.isEmpty()) return true;
    ZStream z(ZStream::Inflate);
    if (!z.start()) return false;
    z.setInput(input.data(), input.size());
    for (;;) {
        bool filled, room;
        int ret = stepIntoVector(
            z, output, [](z_stream* s) { return inflate(s, Z_NO_FLUSH); }, filled, room);
        MCB_ASSERT(ret != (-2));
        if (!room || isDataFault(ret)) return false;
        if (ret == Z_STREAM_END) return true;
        // With room left in the window, inflate stops early only when the
        // input is used up: the stream was cut before its end.
        if (!filled || ret == Z_BUF_ERROR) return false;
    }
}

bool ZLib::unCompress(CAppsFileReader& reader, CAppsFileWriter& writer, int compressedLength, int chunkSize) {
    if (!reader.isOpen() || !writer.isOpen() || chunkSize < 1 || compressedLength < 0) return false;
    TInt64 position = reader.position();
    if (compressedLength > reader.length() - position) return false;
    if (compressedLength == 0) return true;
    ZStream z(ZStream::Inflate);
    if (!z.start()) return false;
    std::unique_ptr<signed char[]> in(new (std::nothrow) signed char[size_t(chunkSize)]);
    std::unique_ptr<signed char[]> out(new (std::nothrow) signed char[size_t(chunkSize)]);
    if (!in || !out) return false;
    const TInt64 end = position + compressedLength;
    for (;;) {
        TInt32 count = TInt32(std::min<TInt64>(end - position, chunkSize));
        // The compressed bytes ran out before the end of the stream.
        if (count == 0) return false;
        if (!reader.readBytes(in.get(), count)) return false;
        position += count;
        z.setInput(in.get(), count);
        int ret;
        do {
            z.stream.next_out = reinterpret_cast<Bytef*>(out.get());
            z.stream.avail_out = uInt(chunkSize);
            ret = inflate(&z.stream, Z_NO_FLUSH);
            MCB_ASSERT(ret != (-2));
            if (isDataFault(ret)) return false;
            TInt32 produced = chunkSize - TInt32(z.stream.avail_out);
            if (!writer.writeByteBufferToFile(out.get(), produced)) return false;
            if (ret == Z_STREAM_END) return true;
            // Z_BUF_ERROR here only means this chunk is used up.
        } while (z.stream.avail_out == 0 && ret != Z_BUF_ERROR);
    }
}
