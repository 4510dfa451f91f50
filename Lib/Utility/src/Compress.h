#pragma once
// zlib compression of whole byte buffers, and chunked decompression from one
// file into another.
#include "Types.h"
#include "Vec.h"

class CAppsFileReader;
class CAppsFileWriter;

class ZLib {
public:
    // Replaces `output` with the zlib stream of `input` at `level` (0..9, or -1
    // for zlib's default). An empty input gives an empty output. False for a
    // level zlib does not accept.
    static bool compress(const Vec<signed char>& input, Vec<signed char>& output, int level);

    // Replaces `output` with the data of the zlib stream in `input`. False for
    // corrupt input and for input that ends before the end of the stream;
    // `output` then holds what was decoded before the fault.
    static bool unCompress(const Vec<signed char>& input, Vec<signed char>& output);

    // Decompresses `compressedLength` bytes from the reader's position into the
    // writer, holding at most two buffers of `chunkSize` bytes whatever the
    // file size. False for closed files, bad sizes, corrupt or truncated data
    // and failed writes.
    static bool unCompress(CAppsFileReader& reader, CAppsFileWriter& writer, int compressedLength, int chunkSize);
};
