/*
 * Streams of bytes held in memory: an input stream that reads from its own copy of a vector, and
 * an output stream that overwrites or appends to a vector it owns or borrows. Each keeps a 64-bit
 * position that may be set past the data. Reads from such a position fail. Writes fail until the
 * position is moved back to at most the size.
 */
#include "MemoryStreams.h"

#include <cstring>

namespace VANTEL {

MemoryInputStream::MemoryInputStream() {
    mOpen = true;
}

MemoryInputStream::MemoryInputStream(const Vec<signed char>& bytes) {
    setContents(bytes);
}

TInt32 MemoryInputStream::readByte() {
    // A position that setPosition moved past the end also ends up here.
    if (mPosition >= mBuffer.size()) {
        onError();
        return 0;
    }
    return TUint8(mBuffer[TInt32(mPosition++)]);
}

bool MemoryInputStream::read(void* buffer, TInt32 count) {
    TInt64 size = mBuffer.size();
    // This also catches a position that is already past the end. For example, size 10, position 8
    // and count 4 fails and moves the position to 10.
    if (count < 0 || mPosition + count > size) {
        onError();
        mPosition = size;
        return false;
    }
    // Skipping a zero count keeps memcpy from being called, so buffer may then be null.
    if (count > 0) std::memcpy(buffer, mBuffer.data() + mPosition, size_t(count));
    mPosition += count;
    return true;
}

bool MemoryInputStream::setPosition(TInt64 position) {
    if (position < 0) {
        onError();
        return false;
    }
    mPosition = position;
    return position < mBuffer.size();
}

void MemoryInputStream::setBuffer(const signed char* bytes, TInt32 count) {
    MCB_ASSERT(bytes);
    Vec<signed char> copy;
    for (TInt32 i = 0; i < count; ++i) copy.append(bytes[i]);
    mBuffer = std::move(copy);
    mPosition = 0;
    mOpen = true;
}

void MemoryInputStream::setContents(const Vec<signed char>& bytes) {
    // A private copy in ordinary memory, whatever allocator the source uses.
    mBuffer = Vec<signed char>();
    mBuffer = bytes;
    mPosition = 0;
    mOpen = true;
}

MemoryOutputStream::MemoryOutputStream() : mTarget(new Vec<signed char>()), mOwnsTarget(true) {
    mOpen = true;
}

MemoryOutputStream::MemoryOutputStream(Vec<signed char>* target) : mTarget(target), mOwnsTarget(false) {
    MCB_ASSERT(target);
    mOpen = true;
}

MemoryOutputStream::~MemoryOutputStream() {
    close();
}

bool MemoryOutputStream::writeByte(TInt32 value) {
    // mOpen is tested first because mTarget is null after close, and the short-circuit keeps it
    // from being read.
    if (!mOpen || mPosition > mTarget->size()) {
        onError();
        return false;
    }
    if (mPosition < mTarget->size())
        (*mTarget)[TInt32(mPosition)] = static_cast<signed char>(value);
    else
        mTarget->append(static_cast<signed char>(value));
    ++mPosition;
    return true;
}

bool MemoryOutputStream::write(const void* buffer, TInt32 count) {
    if (count < 0) {
        onError();
        return false;
    }
    const signed char* bytes = static_cast<const signed char*>(buffer);
    for (TInt32 i = 0; i < count; ++i)
        if (!writeByte(bytes[i])) return false;
    return true;
}

bool MemoryOutputStream::setPosition(TInt64 position) {
    if (!mOpen || position < 0) {
        onError();
        return false;
    }
    mPosition = position;
    return position <= mTarget->size();
}

void MemoryOutputStream::close() {
    // Clearing mOwnsTarget and mTarget makes a second close do nothing, such as the destructor's
    // after an explicit one.
    if (mOwnsTarget) delete mTarget;
    mTarget = nullptr;
    mOwnsTarget = false;
    mOpen = false;
}

}  // namespace VANTEL
