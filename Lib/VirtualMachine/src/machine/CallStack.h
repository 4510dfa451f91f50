#pragma once
// The machine's record of the running calls: for each, the method (-1 when
// unknown) and the operand stack slot where its frame begins. The interpreter
// pushes and pops one record per call and return, so both are a few
// instructions: one array of pairs, grown by doubling up to the limit on the
// number of calls, never shrunk. Since the array never outgrows the limit, a
// push tells a full array and an overflow apart only on its slow path.
#include <algorithm>
#include <vector>

#include "ErrorHandling.h"
#include "Types.h"

class CallStack {
public:
    struct Record {
        TInt32 method;
        TInt32 frame;
    };

    explicit CallStack(TInt32 limit) : mLimit(limit) {}
    CallStack(const CallStack&) = delete;
    CallStack& operator=(const CallStack&) = delete;

    TInt32 size() const { return TInt32(mTop - mData); }
    bool isEmpty() const { return mTop == mData; }
    TInt32 method(TInt32 call) const { return at(call).method; }
    TInt32 frame(TInt32 call) const { return at(call).frame; }

    // Adds a call; false, adding nothing, when the limit is reached.
    bool push(TInt32 method, TInt32 frame) {
        if (__builtin_expect(mTop == mEnd, 0)) return pushGrowing(method, frame);
        mTop->method = method;
        mTop->frame = frame;
        ++mTop;
        return true;
    }
    // Drops the newest call; there must be one.
    void pop() { --mTop; }
    // Drops the calls beyond the first `calls` (no more than there are).
    void truncate(TInt32 calls) {
        if (calls < size()) mTop = mData + (calls < 0 ? 0 : calls);
    }
    void clear() { mTop = mData; }
    Record& last() { return at(size() - 1); }

    // Where the array's start, top and end are kept, for compiled code that
    // pushes and pops records itself (only when the array has room).
    Record** topAddress() { return &mTop; }
    Record* const* dataAddress() const { return &mData; }
    Record* const* endAddress() const { return &mEnd; }

private:
    const Record& at(TInt32 call) const {
        if (TUint32(call) >= TUint32(size())) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
        return mData[call];
    }
    Record& at(TInt32 call) {
        if (TUint32(call) >= TUint32(size())) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
        return mData[call];
    }
    // The push into a full array, out of line so that the callers' fast path
    // keeps its values in registers.
    __attribute__((noinline, cold)) bool pushGrowing(TInt32 method, TInt32 frame) {
        if (!grow()) return false;
        *mTop++ = Record{method, frame};
        return true;
    }
    bool grow() {
        const TInt32 calls = size();
        const TInt32 capacity = TInt32(mEnd - mData);
        if (capacity >= mLimit) return false;
        mRecords.resize(size_t(std::min(capacity == 0 ? 64 : 2 * capacity, mLimit)));
        mData = mRecords.data();
        mTop = mData + calls;
        mEnd = mData + mRecords.size();
        return true;
    }

    // The records, the one past the newest call and the end of the array.
    Record* mData = nullptr;
    Record* mTop = nullptr;
    Record* mEnd = nullptr;
    TInt32 mLimit;
    std::vector<Record> mRecords;
};
