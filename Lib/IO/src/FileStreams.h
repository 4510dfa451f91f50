#pragma once
// Streams over a file. A new stream is closed; open() attaches it to a file.
#include "CAppsString.h"
#include "Stream.h"

class QFile;

namespace VANTEL {

class FileInputStream : public InputStream {
public:
    FileInputStream() = default;
    ~FileInputStream() override;
    FileInputStream(const FileInputStream&) = delete;
    FileInputStream& operator=(const FileInputStream&) = delete;

    // Opens an existing file read-only; empty and relative paths are refused.
    bool open(const CAppsString& path);

    // -1 at the end of the file, when closed, or on a read error.
    TInt32 readByte() override;
    bool read(void* buffer, TInt32 count) override;
    TInt64 length() override;
    TInt64 position() override;
    // Positions from 0 up to the file size.
    bool setPosition(TInt64 position) override;
    bool isEof() override;
    void close() override;

private:
    QFile* mDevice = nullptr;
};

class FileOutputStream : public OutputStream {
public:
    FileOutputStream() = default;
    ~FileOutputStream() override;
    FileOutputStream(const FileOutputStream&) = delete;
    FileOutputStream& operator=(const FileOutputStream&) = delete;

    // Opens the file write-only, truncating it; a missing parent directory is
    // created. Empty and relative paths are refused.
    bool open(const CAppsString& path);
    // As open, but the file keeps what it holds and the stream starts after
    // it, so that writes append; nothing on disk changes until one is made.
    bool openForAppending(const CAppsString& path);

    bool writeByte(TInt32 value) override;
    // True only when all `count` bytes were handed to the file.
    bool write(const void* buffer, TInt32 count) override;
    TInt64 length() override;
    TInt64 position() override;
    // Positions from 0 up to the current file size.
    bool setPosition(TInt64 position) override;
    void close() override;
    bool flush() override;

private:
    bool attach(const CAppsString& path, bool keepContents);

    QFile* mDevice = nullptr;
};

}  // namespace VANTEL
