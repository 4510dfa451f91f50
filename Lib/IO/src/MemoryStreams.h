#pragma once
// Streams over a byte vector in memory.
#include "Stream.h"
#include "Vec.h"

namespace VANTEL {

// Reads from its own copy of a byte vector.
class MemoryInputStream : public InputStream {
public:
    MemoryInputStream();
    explicit MemoryInputStream(const Vec<signed char>& bytes);

    // At the end: 0 (not -1), since every byte value is a valid result here.
    TInt32 readByte() override;
    // All `count` bytes or nothing; a failed read leaves the position at the end.
    bool read(void* buffer, TInt32 count) override;
    TInt64 length() override { return mBuffer.size(); }
    TInt64 position() override { return mPosition; }
    // Stores any position >= 0, even past the end; true only when it is
    // inside the data. A negative position is refused and not stored.
    bool setPosition(TInt64 position) override;
    bool isEof() override { return mPosition >= mBuffer.size(); }
    void close() override {}

    // Replace the contents (copied); position 0, open.
    virtual void setBuffer(const signed char* bytes, TInt32 count);
    virtual void setContents(const Vec<signed char>& bytes);

private:
    Vec<signed char> mBuffer;
    TInt64 mPosition = 0;
};

// Writes into a byte vector: the caller's, or one the stream owns.
class MemoryOutputStream : public OutputStream {
public:
    MemoryOutputStream();                                   // owns a new empty vector
    explicit MemoryOutputStream(Vec<signed char>* target);  // writes into the caller's vector
    ~MemoryOutputStream() override;
    MemoryOutputStream(const MemoryOutputStream&) = delete;
    MemoryOutputStream& operator=(const MemoryOutputStream&) = delete;

    // Below the size the byte is overwritten, at the size it is appended,
    // beyond it (or after close) the write fails.
    bool writeByte(TInt32 value) override;
    // True only when every byte was written; stops at the first failure.
    bool write(const void* buffer, TInt32 count) override;
    TInt64 length() override { return mTarget ? mTarget->size() : 0; }
    TInt64 position() override { return mPosition; }
    // Stores any position >= 0 and tells whether it is at most the size (from
    // a position past the size every write fails). Negative ones are refused.
    bool setPosition(TInt64 position) override;
    // Releases an owned vector; the stream is closed afterwards.
    void close() override;

    // The vector written to (null after close).
    Vec<signed char>* target() { return mTarget; }

private:
    Vec<signed char>* mTarget;
    TInt64 mPosition = 0;
    bool mOwnsTarget;
};

}  // namespace VANTEL
