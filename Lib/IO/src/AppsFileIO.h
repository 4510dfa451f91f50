#pragma once
// Byte-level file reader and writer, heap objects that own one file stream.
// Every operation reports failure by its result (false or 0) and does nothing
// when no file is open.
#include <memory>

#include "CAppsString.h"
#include "FileStreams.h"
#include "GCObject.h"
#include "Vec.h"

class CAppsFileReader : public GCObject {
public:
    CAppsFileReader() = default;
    ~CAppsFileReader() override;
    CAppsFileReader(const CAppsFileReader&) = delete;
    CAppsFileReader& operator=(const CAppsFileReader&) = delete;

    // Opens the file read-only (closing any file open before); an empty or
    // relative path leaves the reader closed.
    bool open(const CAppsString& path);
    bool isOpen() const { return mStream && mStream->isOpen(); }
    void close() { mStream.reset(); }
    const CAppsString& path() const { return mPath; }

    // True only when exactly `count` bytes were read.
    bool readBytes(void* buffer, TInt32 count);
    bool readByte(TUint8& value);
    TInt64 length();
    TInt64 position();
    bool setPosition(TInt64 position);
    bool skip(TInt64 count);
    bool isAtEnd();

    // Reads `count` bytes onto the end of `bytes`; on failure `bytes` keeps its
    // old size. Count 0 is true, a negative count false.
    bool appendToVector(Vec<signed char>& bytes, TInt32 count);
    // Appends everything from the position to the end of the file.
    bool appendRestOfFile(Vec<signed char>& bytes);
    // Replaces `target` with `count` bytes, one code unit per byte.
    bool readString(CAppsString& target, TInt32 count);

private:
    CAppsString mPath;
    std::unique_ptr<VANTEL::FileInputStream> mStream;  // null while closed
};

class CAppsFileWriter : public GCObject {
public:
    CAppsFileWriter() = default;
    ~CAppsFileWriter() override;
    CAppsFileWriter(const CAppsFileWriter&) = delete;
    CAppsFileWriter& operator=(const CAppsFileWriter&) = delete;

    // Opens the file write-only, truncating it and creating a missing parent
    // directory; relative paths are refused. There is no append mode.
    bool open(const CAppsString& path);
    bool isOpen() const { return mStream && mStream->isOpen(); }
    void close() { mStream.reset(); }
    bool flush();
    const CAppsString& path() const { return mPath; }

    // aNumberOfBytes must not be negative.
    bool writeByteBufferToFile(const void* buffer, TInt32 aNumberOfBytes);
    // Writes the low 8 bits of the value.
    bool writeByte(TInt32 value);
    // Writes bytes[start, start + count); a negative count means to the end.
    bool writeVectorPart(const Vec<signed char>& bytes, TInt32 start, TInt32 count);
    // Each code unit narrowed to its low 8 bits.
    bool writeString(const CAppsString& text);
    // The string and "\n", narrowed.
    bool writeLine(const CAppsString& text);

private:
    CAppsString mPath;
    std::unique_ptr<VANTEL::FileOutputStream> mStream;  // null while closed
};
