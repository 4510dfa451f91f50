/*
 * Tests ZLib's two ways of working: whole buffers in Vec<signed char>, and streamed file-to-file
 * decompression through CAppsFileReader and CAppsFileWriter with a chosen chunk size. Inputs come
 * from generated text, pseudo-random noise, zeros and stored streams under MCB_TEST_DATA_DIR, so
 * results can be checked against plain zlib in both directions. Failures are reported by returning
 * false, and output decoded before a fault is kept. The file tests also bound peak memory and
 * write to /dev/full to force write errors.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <QByteArray>
#include <string>

#include "../io/FileFixture.h"
#include "AppsFileIO.h"
#include "Compress.h"

namespace {

Vec<signed char> toVec(const QByteArray& bytes) {
    Vec<signed char> v;
    if (!bytes.isEmpty()) v.reserve(bytes.size());
    for (char c : bytes) v.append(static_cast<signed char>(c));
    return v;
}

QByteArray toBytes(const Vec<signed char>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), v.size());
}

// The text make_zlib_fixtures.py compresses.
QByteArray linesText() {
    QByteArray text;
    for (int i = 0; i < 5000; ++i)
        text += QByteArray("line ") + QByteArray::number(i) + ": the quick brown fox jumps over the lazy dog\n";
    return text;
}

QByteArray fixture(const char* name) {
    QFile file(QString(MCB_TEST_DATA_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Bytes from a linear congruential generator: no redundancy for deflate to find.
QByteArray noise(int size) {
    QByteArray bytes(size, '\0');
    TUint32 state = 12345;
    for (int i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

TEST(ZLibBuffers, RoundTripsAtEveryLevel) {
    const std::pair<const char*, QByteArray> inputs[] = {
        {"one byte", QByteArray("x")},
        {"text", linesText()},
        {"incompressible", noise(100000)},
        {"zeros", QByteArray(1 << 20, '\0')},  // a thousandfold ratio: many output windows per input
    };
    for (const auto& input : inputs) {
        // -1 is zlib's default level, 0 stores without compressing, and 1 to 9 run from fastest to
        // smallest.
        for (int level : {-1, 0, 1, 6, 9}) {
            Vec<signed char> compressed, restored;
            ASSERT_TRUE(ZLib::compress(toVec(input.second), compressed, level)) << input.first << " " << level;
            ASSERT_TRUE(ZLib::unCompress(compressed, restored)) << input.first << " " << level;
            EXPECT_EQ(toBytes(restored), input.second) << input.first << " " << level;
        }
    }
}

TEST(ZLibBuffers, EmptyInputGivesEmptyOutput) {
    // Output is filled first so the test shows it is cleared, not left untouched, when the input
    // is empty.
    Vec<signed char> output = toVec("stale");
    EXPECT_TRUE(ZLib::compress(Vec<signed char>(), output, 6));
    EXPECT_EQ(output.size(), 0);
    output = toVec("stale");
    EXPECT_TRUE(ZLib::unCompress(Vec<signed char>(), output));
    EXPECT_EQ(output.size(), 0);
    // A complete stream of no data is not empty input, and gives no data.
    output = toVec("stale");
    EXPECT_TRUE(ZLib::unCompress(toVec(fixture("empty.zlib")), output));
    EXPECT_EQ(output.size(), 0);
}

// Counts the buffers it hands out; stands for an allocator such as the VM heap's.
class CountingAllocator : public VecAllocator<signed char> {
public:
    // Each buffer the Vec requests is counted. At least two are expected, one for the compressed
    // and one for the restored output.
    signed char* allocate(TInt32 count) override {
        ++allocations;
        return new signed char[count];
    }
    void free(signed char* buffer) override { delete[] buffer; }
    int allocations = 0;
};

TEST(ZLibBuffers, OutputKeepsItsAllocator) {
    CountingAllocator allocator;
    Vec<signed char> compressed(&allocator), restored(&allocator);
    ASSERT_TRUE(ZLib::compress(toVec(linesText()), compressed, 6));
    ASSERT_TRUE(ZLib::unCompress(compressed, restored));
    // The outputs must keep the allocator they were built with, not have their storage replaced
    // with one from another allocator.
    EXPECT_EQ(compressed.allocator(), &allocator);
    EXPECT_EQ(restored.allocator(), &allocator);
    EXPECT_GE(allocator.allocations, 2);
    EXPECT_EQ(toBytes(restored), linesText());
}

TEST(ZLibBuffers, RefusesALevelZlibDoesNotKnow) {
    Vec<signed char> output;
    // zlib levels run from -1 to 9, so 10 and -2 are both outside that range.
    EXPECT_FALSE(ZLib::compress(toVec("abc"), output, 10));
    EXPECT_FALSE(ZLib::compress(toVec("abc"), output, -2));
}

TEST(ZLibBuffers, InteroperatesWithOtherZlibUsers) {
    // Streams written by Python's zlib module.
    for (const char* name : {"lines_level9.zlib", "lines_level1.zlib"}) {
        Vec<signed char> output;
        ASSERT_TRUE(ZLib::unCompress(toVec(fixture(name)), output)) << name;
        EXPECT_EQ(toBytes(output), linesText()) << name;
    }
    // Our stream, read back by zlib's own one-call uncompress.
    QByteArray text = linesText();
    Vec<signed char> compressed;
    ASSERT_TRUE(ZLib::compress(toVec(text), compressed, 9));
    QByteArray restored(text.size(), '\0');
    uLongf restoredLength = uLongf(restored.size());
    // zlib's uncompress is given room for exactly the original size, so any extra or missing bytes
    // show up in the status or in restoredLength.
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(restored.data()), &restoredLength,
                         reinterpret_cast<const Bytef*>(compressed.data()), uLong(compressed.size())),
              Z_OK);
    EXPECT_EQ(restoredLength, uLongf(text.size()));
    EXPECT_EQ(restored, text);
    // Same level, same zlib: the same bytes as zlib's compress2.
    QByteArray direct(int(compressBound(uLong(text.size()))), '\0');
    uLongf directLength = uLongf(direct.size());
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(direct.data()), &directLength,
                        reinterpret_cast<const Bytef*>(text.constData()), uLong(text.size()), 9),
              Z_OK);
    // The stream must match compress2 at level 9 byte for byte, so ZLib::compress must use zlib's
    // default stream format and settings.
    EXPECT_EQ(toBytes(compressed), direct.left(int(directLength)));
}

TEST(ZLibBuffers, TruncatedInputFailsAndKeepsWhatWasDecoded) {
    QByteArray text = linesText();
    QByteArray stream = fixture("lines_level9.zlib");
    // Cuts range from just the header area to one byte short, and each decode must fail while
    // still giving a prefix of the text.
    for (int keep : {1, 2, 10, stream.size() / 2, stream.size() - 4, stream.size() - 1}) {
        Vec<signed char> output;
        EXPECT_FALSE(ZLib::unCompress(toVec(stream.left(keep)), output)) << keep;
        EXPECT_TRUE(text.startsWith(toBytes(output))) << keep;
    }
    Vec<signed char> output;
    EXPECT_FALSE(ZLib::unCompress(toVec(stream.left(stream.size() / 2)), output));
    EXPECT_GT(output.size(), 2048);  // several windows had been decoded
}

TEST(ZLibBuffers, CorruptInputFails) {
    QByteArray text = linesText();
    Vec<signed char> output;
    EXPECT_FALSE(ZLib::unCompress(toVec("this is not zlib data"), output));
    EXPECT_EQ(output.size(), 0);

    QByteArray damaged = fixture("lines_level9.zlib");
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
    EXPECT_FALSE(ZLib::unCompress(toVec(damaged), output));
    // Bytes after the damaged point may be garbage, so only the first 1000 output bytes are
    // compared with the text.
    EXPECT_TRUE(text.startsWith(toBytes(output).left(1000)));

    QByteArray badChecksum = fixture("lines_level9.zlib");
    // A zlib stream ends with an Adler-32 checksum of the data, so flipping the last byte leaves
    // all the data decodable while the final check fails.
    badChecksum[badChecksum.size() - 1] = char(badChecksum[badChecksum.size() - 1] ^ 1);
    EXPECT_FALSE(ZLib::unCompress(toVec(badChecksum), output));
    EXPECT_EQ(toBytes(output), text);  // every byte decoded, but the check failed

    // The stream asks for a preset dictionary, and unCompress supplies none, so it fails.
    EXPECT_FALSE(ZLib::unCompress(toVec(fixture("needs_dictionary.zlib")), output));
}

// ---- File to file ----

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the process's peak resident size, in kilobytes on Linux. Being a peak, it never
    // decreases, so a difference shows only new growth.
    return usage.ru_maxrss;
}

class ZLibFiles : public FileFixture {
protected:
    // Writes a file of `prefix` junk bytes followed by `stream`, and opens a
    // reader on it positioned after the junk and a writer on "out".
    void prepare(const QByteArray& stream, int prefix = 7) {
        // The junk before the stream and the "trailing" bytes after it check that decompression
        // starts at the reader's position and reads only the given count.
        writeFile("in", QByteArray(prefix, 'J') + stream + QByteArray("trailing"));
        ASSERT_TRUE(reader.open(path("in")));
        ASSERT_TRUE(reader.setPosition(prefix));
        ASSERT_TRUE(writer.open(path("out")));
    }
    QByteArray output() {
        writer.close();
        return readFile("out");
    }

    CAppsFileReader reader;
    CAppsFileWriter writer;
};

TEST_F(ZLibFiles, DecompressesInChunksOfAnySize) {
    QByteArray stream = fixture("lines_level9.zlib");
    // Chunks range from one byte up to four times the stream size, which is more than the whole
    // input.
    for (int chunk : {1, 7, 2048, 65536, stream.size() * 4}) {
        prepare(stream);
        ASSERT_TRUE(ZLib::unCompress(reader, writer, stream.size(), chunk)) << chunk;
        EXPECT_EQ(output(), linesText()) << chunk;
        // The reader is closed so the next prepare can reopen it on a rewritten file.
        reader.close();
    }
}

TEST_F(ZLibFiles, ExpandsFarBeyondTheChunkSize) {
    // 8 MiB of zeros decompressed in 4096-byte chunks, so each input chunk produces many times its
    // size in output.
    QByteArray zeros(8 << 20, '\0');
    Vec<signed char> stream;
    ASSERT_TRUE(ZLib::compress(toVec(zeros), stream, 9));
    prepare(toBytes(stream));
    ASSERT_TRUE(ZLib::unCompress(reader, writer, stream.size(), 4096));
    EXPECT_EQ(output(), zeros);
}

TEST_F(ZLibFiles, MemoryStaysBoundedWhateverTheOutputSize) {
    // 64 MiB of zeros, deflated piecewise straight into the input file.
    constexpr int kOutput = 64 << 20;
    {
        QFile in(qpath("in"));
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
        z_stream z{};
        ASSERT_EQ(deflateInit(&z, 9), Z_OK);
        QByteArray zeros(1 << 20, '\0'), out(1 << 16, '\0');
        // Feeding 1 MiB at a time means the test itself never holds the 64 MiB of output in
        // memory.
        for (int fed = 0; fed < kOutput; fed += zeros.size()) {
            z.next_in = reinterpret_cast<Bytef*>(zeros.data());
            z.avail_in = uInt(zeros.size());
            // Only the last 1 MiB is fed with Z_FINISH, which ends the stream and writes its
            // checksum.
            const int flush = fed + zeros.size() == kOutput ? Z_FINISH : Z_NO_FLUSH;
            do {
                z.next_out = reinterpret_cast<Bytef*>(out.data());
                z.avail_out = uInt(out.size());
                deflate(&z, flush);
                in.write(out.constData(), out.size() - int(z.avail_out));
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
    }
    ASSERT_TRUE(reader.open(path("in")));
    ASSERT_TRUE(writer.open(path("out")));
    const long peakBefore = peakResidentKiB();
    ASSERT_TRUE(ZLib::unCompress(reader, writer, TInt32(reader.length()), 4096));
    writer.close();
    // The peak may grow by at most 16 MiB, a quarter of the 64 MiB written, so the output must not
    // be collected in memory.
    EXPECT_LT(peakResidentKiB() - peakBefore, 16 * 1024);  // a quarter of the output at most
    EXPECT_EQ(QFileInfo(qpath("out")).size(), kOutput);
}

TEST_F(ZLibFiles, RefusesBadArguments) {
    QByteArray stream = fixture("lines_level9.zlib");
    prepare(stream);
    // After position 7 the file holds the stream plus the 8 bytes of "trailing", so one more than
    // that asks for bytes that are not there.
    const TInt32 remaining = stream.size() + 8;
    EXPECT_FALSE(ZLib::unCompress(reader, writer, remaining + 1, 64));
    EXPECT_FALSE(ZLib::unCompress(reader, writer, -1, 64));
    EXPECT_FALSE(ZLib::unCompress(reader, writer, stream.size(), 0));
    // A count of zero succeeds without reading. The position check that follows shows that none of
    // the calls above moved the reader.
    EXPECT_TRUE(ZLib::unCompress(reader, writer, 0, 64));
    EXPECT_EQ(reader.position(), 7);
    CAppsFileReader closedReader;
    CAppsFileWriter closedWriter;
    EXPECT_FALSE(ZLib::unCompress(closedReader, writer, stream.size(), 64));
    EXPECT_FALSE(ZLib::unCompress(reader, closedWriter, stream.size(), 64));
    // None of the refused or empty calls wrote anything.
    EXPECT_EQ(output(), QByteArray());
}

TEST_F(ZLibFiles, TruncatedOrCorruptStreamsFail) {
    QByteArray stream = fixture("lines_level9.zlib");
    for (int keep : {1, stream.size() / 2, stream.size() - 1}) {
        prepare(stream.left(keep));
        // The count is the truncated length, so the stream runs out inside the data rather than at
        // the edge of the file.
        EXPECT_FALSE(ZLib::unCompress(reader, writer, keep, 512)) << keep;
        // Whatever was written before the fault must be a prefix of the text.
        EXPECT_TRUE(linesText().startsWith(output())) << keep;
        reader.close();
    }
    QByteArray damaged = stream;
    damaged[100] = char(damaged[100] ^ 0x55);
    prepare(damaged);
    EXPECT_FALSE(ZLib::unCompress(reader, writer, damaged.size(), 512));
}

TEST_F(ZLibFiles, AFailedWriteIsAFailure) {
    // Large output fails while it is written, small output when it is flushed.
    for (int size : {4 << 20, 10}) {
        Vec<signed char> stream;
        ASSERT_TRUE(ZLib::compress(toVec(QByteArray(size, 'z')), stream, 6));
        writeFile("in", toBytes(stream));
        ASSERT_TRUE(reader.open(path("in")));
        // On Linux every write to /dev/full fails with no space left on the device.
        ASSERT_TRUE(writer.open(CAppsString("/dev/full")));
        // Both sizes must fail, whether the error comes from a write during decompression or from
        // the final flush.
        EXPECT_FALSE(ZLib::unCompress(reader, writer, stream.size(), 4096)) << size;
    }
}

}  // namespace
