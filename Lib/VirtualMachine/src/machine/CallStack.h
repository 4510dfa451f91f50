#pragma once
// The machine's record of the running calls: for each, the method (-1 when
// unknown) and the operand stack slot where its frame begins. The interpreter
// pushes and pops one record per call and return, so both are a few
// instructions: one array of pairs, grown by doubling, never shrunk.
#include <vector>

#include "ErrorHandling.h"
#include "Types.h"

class CallStack {
public:
    struct Record {
        TInt32 method;
        TInt32 frame;
    };

    CallStack() = default;
    CallStack(const CallStack&) = delete;
    CallStack& operator=(const CallStack&) = delete;

    TInt32 size() const { return mSize; }
    bool isEmpty() const { return mSize == 0; }
    TInt32 method(TInt32 call) const { return at(call).method; }
    TInt32 frame(TInt32 call) const { return at(call).frame; }

    void push(TInt32 method, TInt32 frame) {
        if (__builtin_expect(mSize == mCapacity, 0)) grow();
        mData[mSize++] = Record{method, frame};
    }
    // Drops the newest call; there must be one.
    void pop() { --mSize; }
    // Drops the calls beyond the first `calls` (no more than there are).
    void truncate(TInt32 calls) {
        if (calls < mSize) mSize = calls < 0 ? 0 : calls;
    }
    void clear() { mSize = 0; }
    Record& last() { return at(mSize - 1); }

private:
    const Record& at(TInt32 call) const {
        if (TUint32(call) >= TUint32(mSize)) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
        return mData[call];
    }
    Record& at(TInt32 call) {
        if (TUint32(call) >= TUint32(mSize)) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
        return mData[call];
    }
    void grow() {
        mRecords.resize(mRecords.empty() ? 64 : 2 * mRecords.size());
        mData = mRecords.data();
        mCapacity = TInt32(mRecords.size());
    }

    Record* mData = nullptr;
    TInt32 mSize = 0;
    TInt32 mCapacity = 0;
    std::vector<Record> mRecords;
};
