#pragma once
// The byte-stream hierarchy: input and output streams over memory or a file.
// Failures are reported by return values (false, 0 or -1) after a call of
// onError; no stream operation throws except the element checks of Vec.
#include "Types.h"

namespace VANTEL {

class Stream {
public:
    virtual ~Stream() = default;
    virtual bool isOpen() const { return mOpen; }
    // Called before every failure result; a hook for subclasses.
    virtual void onError() {}

protected:
    bool mOpen = false;
};

class InputStream : public Stream {
public:
    // The next byte as 0..255; at the end or on failure a negative value or 0
    // (see the concrete classes).
    virtual TInt32 readByte() = 0;
    // Reads exactly `count` bytes into `buffer`, or fails.
    virtual bool read(void* buffer, TInt32 count) = 0;
    virtual TInt64 length() = 0;
    virtual TInt64 position() = 0;
    virtual bool setPosition(TInt64 position) = 0;
    virtual bool isEof() = 0;
    virtual void close() = 0;
};

class OutputStream : public Stream {
public:
    virtual bool writeByte(TInt32 value) = 0;
    virtual bool write(const void* buffer, TInt32 count) = 0;
    virtual TInt64 length() = 0;
    virtual TInt64 position() = 0;
    virtual bool setPosition(TInt64 position) = 0;
    virtual void close() = 0;
    virtual bool flush() { return true; }
};

}  // namespace VANTEL
