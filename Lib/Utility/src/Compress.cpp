#include "Compress.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "AppsFileIO.h"

namespace {

// Smallest output window handed to a deflate or inflate call.
constexpr TInt32 kWindow = 2048;
// Largest output a Vec can hold.
constexpr TInt32 kMaxOutput = 0x7fffffff;
// Largest room reserved before the size of a decompressed result is known.
constexpr TInt32 kLargestEstimate = 256 << 20;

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

// Runs `step` (deflate or inflate) with the free end of `output` as its
// output window, at least kWindow bytes, and keeps what it produced. Returns
// zlib's result; `filled` tells whether the whole window was used, `room`
// whether the output could grow that far. The output doubles when it runs
// out of space, so a large result is copied only a few times.
template <typename Step>
int stepIntoVector(ZStream& z, Vec<signed char>& output, Step step, bool& filled, bool& room) {
    const TInt32 size = output.size();
    room = size <= kMaxOutput - kWindow;
    if (!room) return Z_MEM_ERROR;
    if (output.capacity() - size < kWindow)
        output.reserve(TInt32(std::min<TInt64>(TInt64(size) * 2 + kWindow, kMaxOutput)));
    const TInt32 window = output.capacity() - size;
    output.resize(size + window);
    z.stream.next_out = reinterpret_cast<Bytef*>(output.data() + size);
    z.stream.avail_out = uInt(window);
    int ret = step(&z.stream);
    output.resize(size + window - TInt32(z.stream.avail_out));
    filled = z.stream.avail_out == 0;
    return ret;
}

// Gives back the room reserved for a result that turned out much smaller.
void releaseSlack(Vec<signed char>& output) {
    if (output.capacity() > 2 * TInt64(output.size()) + (64 << 10)) output.reserve(output.size());
}

bool isDataFault(int ret) {
    return ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR;
}

}  // namespace

bool ZLib::compress(const Vec<signed char>& input, Vec<signed char>& output, int level) {
    output = Vec<signed char>(output.allocator());  // drops the storage, keeps where it comes from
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
    output = Vec<signed char>(output.allocator());  // drops the storage, keeps where it comes from
    if (input.isEmpty()) return true;
    ZStream z(ZStream::Inflate);
    if (!z.start()) return false;
    z.setInput(input.data(), input.size());
    // Deflate typically shrinks data to a third or a quarter: room for four
    // times the input usually saves every regrowth. Beyond kLargestEstimate
    // the output grows as it fills.
    output.reserve(TInt32(std::min<TInt64>(TInt64(input.size()) * 4 + kWindow, kLargestEstimate)));
    for (;;) {
        bool filled, room;
        int ret = stepIntoVector(
            z, output, [](z_stream* s) { return inflate(s, Z_NO_FLUSH); }, filled, room);
        MCB_ASSERT(ret != (-2));
        if (!room || isDataFault(ret)) return false;
        if (ret == Z_STREAM_END) {
            releaseSlack(output);
            return true;
        }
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
            // Buffered bytes that cannot be written are a failure too.
            if (ret == Z_STREAM_END) return writer.flush();
            // Z_BUF_ERROR here only means this chunk is used up.
        } while (z.stream.avail_out == 0 && ret != Z_BUF_ERROR);
    }
}
