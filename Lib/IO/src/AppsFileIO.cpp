/*
 * Wraps the VANTEL file streams in reader and writer objects that each own at most one stream
 * through a unique_ptr, which is null while closed or after a failed open. Opening closes any
 * earlier stream first and records the path even when the open then fails. Plain reads, writes and
 * seeks go straight to the stream. The reader adds bounded appends into Vec buffers and
 * one-unit-per-byte strings; the writer adds vector slices and strings narrowed to their low byte.
 */
#include "AppsFileIO.h"

namespace {

// Replaces `stream` with a new one opened on `path`; null when that fails.
template <typename Stream>
bool openStream(std::unique_ptr<Stream>& stream, const CAppsString& path) {
    // A fresh stream is built on every call; reset destroys any stream left from an earlier open.
    stream.reset(new Stream());
    if (stream->open(path)) return true;
    stream.reset();
    return false;
}

}  // namespace

// ---- CAppsFileReader ----

CAppsFileReader::~CAppsFileReader() {
    close();
}

bool CAppsFileReader::open(const CAppsString& path) {
    close();
    mPath = path;
    // An empty path fails before any stream is made, so mStream stays null from close().
    return !path.isEmpty() && openStream(mStream, path);
}

bool CAppsFileReader::readBytes(void* buffer, TInt32 count) {
    return mStream && mStream->read(buffer, count);
}

bool CAppsFileReader::readByte(TUint8& value) {
    if (!mStream) return false;
    TInt32 result = mStream->readByte();
    // The stream gives -1 at the end of the file, when closed or on error, and 0..255 for a byte,
    // so only a non-negative result is stored.
    if (result < 0) return false;
    value = TUint8(result);
    return true;
}

TInt64 CAppsFileReader::length() {
    return mStream ? mStream->length() : 0;
}

TInt64 CAppsFileReader::position() {
    return mStream ? mStream->position() : 0;
}

bool CAppsFileReader::setPosition(TInt64 position) {
    return mStream && position >= 0 && mStream->setPosition(position);
}

bool CAppsFileReader::skip(TInt64 count) {
    // The target is checked by setPosition, so skipping before the start (a negative sum) fails
    // and the position stays where it was.
    return mStream && setPosition(position() + count);
}

bool CAppsFileReader::isAtEnd() {
    return !mStream || mStream->isEof();
}

bool CAppsFileReader::appendToVector(Vec<signed char>& bytes, TInt32 count) {
    if (!isOpen()) return false;
    if (count == 0) return true;
    if (count < 0) return false;
    TInt32 oldSize = bytes.size();
    // Refuse counts beyond the file before allocating for them.
    if (count > length() - position()) return false;
    TInt32 newSize = oldSize + count;
    if (newSize > bytes.capacity()) bytes.reserve(newSize);
    bytes.resize(newSize);
    if (mStream->read(bytes.data() + oldSize, count)) return true;
    // Shrinking back drops the partly filled tail, so the caller never sees bytes from a failed
    // read.
    bytes.resize(oldSize);
    return false;
}

bool CAppsFileReader::appendRestOfFile(Vec<signed char>& bytes) {
    TInt64 rest = length() - position();
    // Keeps the final size within TInt32: with 100 bytes already held, at most 0x7fffffff - 100
    // more may be appended.
    if (rest > 0x7fffffff - TInt64(bytes.size())) return false;
    return appendToVector(bytes, TInt32(rest));
}

bool CAppsFileReader::readString(CAppsString& target, TInt32 count) {
    if (!mStream || count < 0) return false;
    Vec<signed char> bytes;
    if (!appendToVector(bytes, count)) return false;
    // All count bytes are present here, because appendToVector returns true only after reading
    // every one of them.
    target = CAppsString(reinterpret_cast<const TUint8*>(bytes.data()), count);
    return true;
}

// ---- CAppsFileWriter ----

CAppsFileWriter::~CAppsFileWriter() {
    close();
}

bool CAppsFileWriter::open(const CAppsString& path) {
    close();
    mPath = path;
    // Unlike the reader, an empty path is passed on; FileOutputStream refuses it itself.
    return openStream(mStream, path);
}

bool CAppsFileWriter::flush() {
    return mStream && mStream->flush();
}

bool CAppsFileWriter::writeByteBufferToFile(const void* buffer, TInt32 aNumberOfBytes) {
    MCB_ASSERT(aNumberOfBytes >= 0);
    return mStream && mStream->write(buffer, aNumberOfBytes);
}

bool CAppsFileWriter::writeByte(TInt32 value) {
    return mStream && mStream->writeByte(value & 0xff);
}

bool CAppsFileWriter::writeVectorPart(const Vec<signed char>& bytes, TInt32 start, TInt32 count) {
    if (!mStream) return false;
    if (count == 0) return true;
    // start may equal the size. Then count 0 or a negative count (zero bytes) succeeds. With size
    // 10 and start 4, count -1 writes 6 bytes and count 7 fails.
    if (start < 0 || start > bytes.size()) return false;
    if (count < 0) count = bytes.size() - start;
    if (count > bytes.size() - start) return false;
    return mStream->write(bytes.data() + start, count);
}

bool CAppsFileWriter::writeString(const CAppsString& text) {
    if (!mStream) return false;
    Vec<signed char> bytes;
    if (!text.isEmpty()) bytes.reserve(text.size());
    // Only the low byte of each 16-bit unit survives: 0x00E9 writes 0xE9, and 0x20AC writes 0xAC.
    for (TUint16 unit : text) bytes.append(static_cast<signed char>(unit & 0xff));
    return mStream->write(bytes.data(), bytes.size());
}

bool CAppsFileWriter::writeLine(const CAppsString& text) {
    CAppsString line(text);
    line.append('\n');
    return writeString(line);
}
