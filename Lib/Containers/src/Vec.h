#pragma once
// Vec: the growable, bounds-checked array of the foundation library.
#include <new>
#include <utility>

#include "ErrorHandling.h"
#include "Types.h"

// Where a Vec takes its buffers from when it is not the global array allocator.
// A buffer handed out must hold `count` usable elements.
template <typename T>
class VecAllocator {
public:
    virtual T* allocate(TInt32 count) = 0;
    virtual void free(T* buffer) = 0;

protected:
    ~VecAllocator() = default;
};

template <typename T>
class Vec {
public:
    Vec() = default;
    // Capacity hint n: room for n + 6 elements (7 when n < 1).
    explicit Vec(TInt32 hint) { reserve(hint < 1 ? 7 : hint + 6); }
    // Starts empty and takes its buffers from `allocator` (not owned).
    explicit Vec(VecAllocator<T>* allocator) : mAllocator(allocator) {}
    Vec(const Vec& other) : mAllocator(other.mAllocator) {
        reserve(other.mSize);
        for (TInt32 i = 0; i < other.mSize; ++i) mData[i] = other.mData[i];
        mSize = other.mSize;
    }
    Vec(Vec&& other) noexcept
        : mData(other.mData), mCapacity(other.mCapacity), mSize(other.mSize), mAllocator(other.mAllocator) {
        other.mData = nullptr;
        other.mCapacity = other.mSize = 0;
    }
    Vec& operator=(const Vec& other) {
        if (this == &other) return *this;
        clear();
        if (mCapacity < other.mSize) reserve(other.mSize);
        for (TInt32 i = 0; i < other.mSize; ++i) mData[i] = other.mData[i];
        mSize = other.mSize;
        return *this;
    }
    Vec& operator=(Vec&& other) noexcept {
        if (this == &other) return *this;
        releaseBuffer(mData);
        mData = other.mData;
        mCapacity = other.mCapacity;
        mSize = other.mSize;
        mAllocator = other.mAllocator;
        other.mData = nullptr;
        other.mCapacity = other.mSize = 0;
        return *this;
    }
    virtual ~Vec() { releaseBuffer(mData); }

    TInt32 size() const { return mSize; }
    TInt32 capacity() const { return mCapacity; }
    bool isEmpty() const { return mSize == 0; }
    T* data() { return mData; }
    const T* data() const { return mData; }
    VecAllocator<T>* allocator() const { return mAllocator; }

    // Element access; an index outside [0, size) throws InvalidArgument.
    T& operator[](TInt32 i) {
        checkIndex(i);
        return mData[i];
    }
    const T& operator[](TInt32 i) const {
        checkIndex(i);
        return mData[i];
    }
    T& last() { return (*this)[mSize - 1]; }
    const T& last() const { return (*this)[mSize - 1]; }

    // New capacity max(n, 1); n below the size throws InvalidArgument.
    void reserve(TInt32 n) {
        if (n < mSize) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
        if (n < 1) n = 1;
        T* buffer = newBuffer(n);
        // Locals, so that stores through byte-sized T cannot be taken to
        // change the members: the loop then compiles to a block copy.
        T* const old = mData;
        const TInt32 size = mSize;
        for (TInt32 i = 0; i < size; ++i) buffer[i] = std::move(old[i]);
        releaseBuffer(mData);
        mData = buffer;
        mCapacity = n;
    }

    void append(const T& value) {
        if (mSize == mCapacity) {
            T copy(value);  // `value` may live in the buffer that is about to move
            grow();
            mData[mSize++] = std::move(copy);
            return;
        }
        mData[mSize++] = value;
    }
    void append(T&& value) {
        if (mSize == mCapacity) {
            T moved(std::move(value));
            grow();
            mData[mSize++] = std::move(moved);
            return;
        }
        mData[mSize++] = std::move(value);
    }
    Vec& operator<<(const T& value) {
        append(value);
        return *this;
    }

    // Inserts `source` at position p; p outside [0, size] throws IndexOutOfBounds.
    // Reserves exactly the combined size when the buffer is too small.
    void insert(TInt32 p, const Vec& source) {
        if (p < 0 || p > mSize) ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds);
        if (source.mSize == 0) return;
        if (&source == this) {
            Vec copy(source);
            insert(p, copy);
            return;
        }
        TInt32 n = source.mSize;
        if (mSize + n > mCapacity) reserve(mSize + n);
        for (TInt32 i = mSize - 1; i >= p; --i) mData[i + n] = std::move(mData[i]);
        for (TInt32 i = 0; i < n; ++i) mData[p + i] = source.mData[i];
        mSize += n;
    }
    // Inserts one element at position p (IndexOutOfBounds outside [0, size]).
    void insert(TInt32 p, const T& value) {
        if (p < 0 || p > mSize) ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds);
        append(value);
        for (TInt32 i = mSize - 1; i > p; --i) std::swap(mData[i], mData[i - 1]);
    }
    // Removes `count` elements from position p (InvalidArgument when they are not all there).
    void remove(TInt32 p, TInt32 count = 1) {
        if (p < 0 || count < 0 || p > mSize - count) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
        for (TInt32 i = p; i + count < mSize; ++i) mData[i] = std::move(mData[i + count]);
        for (TInt32 i = mSize - count; i < mSize; ++i) mData[i] = T();
        mSize -= count;
    }
    // Removes the last element (InvalidArgument when there is none).
    void removeLast() {
        if (mSize == 0) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
        mData[--mSize] = T();
    }
    // Sets the size; new elements are value-initialised.
    void resize(TInt32 n) {
        if (n < 0) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
        const TInt32 size = mSize;  // locals, as in reserve()
        if (n > mCapacity) reserve(n);
        T* const data = mData;
        if (n >= size) {
            for (TInt32 i = size; i < n; ++i) data[i] = T();
        } else {
            for (TInt32 i = n; i < size; ++i) data[i] = T();
        }
        mSize = n;
    }
    // Drops every element; keeps the buffer.
    void clear() { resize(0); }

    TInt32 indexOf(const T& value) const {
        for (TInt32 i = 0; i < mSize; ++i)
            if (mData[i] == value) return i;
        return -1;
    }

    T* begin() { return mData; }
    T* end() { return mData + mSize; }
    const T* begin() const { return mData; }
    const T* end() const { return mData + mSize; }

private:
    void checkIndex(TInt32 i) const {
        if (i < 0 || i >= mSize) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    }
    // A full array grows by a quarter plus 8 elements.
    void grow() { reserve((5 * mSize) / 4 + 8); }

    T* newBuffer(TInt32 n) {
        T* buffer = nullptr;
        if (mAllocator) {
            buffer = mAllocator->allocate(n);
        } else {
            buffer = new (std::nothrow) T[n]();
        }
        if (!buffer) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
        return buffer;
    }
    void releaseBuffer(T* buffer) {
        if (!buffer) return;
        if (mAllocator)
            mAllocator->free(buffer);
        else
            delete[] buffer;
    }

    T* mData = nullptr;
    TInt32 mCapacity = 0;
    TInt32 mSize = 0;
    VecAllocator<T>* mAllocator = nullptr;
};
