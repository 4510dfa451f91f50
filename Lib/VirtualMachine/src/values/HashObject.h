#pragma once
// HashObject: the digest object of the Hash natives (group 34). It owns one
// SHA-256 state, fed with byte arrays; its digest is the 32-byte hash of
// everything fed so far, and taking it does not end the feeding.
#include <memory>

#include "GCObject.h"
#include "Types.h"
#include "Vec.h"

class QCryptographicHash;

class HashObject : public GCObject {
public:
    // The heap type of a hash entry.
    static constexpr TInt32 kHeapType = 17;
    static constexpr TInt32 kDigestLength = 32;

    // A fresh state, as if nothing had been fed.
    HashObject();
    ~HashObject() override;
    HashObject(const HashObject&) = delete;
    HashObject& operator=(const HashObject&) = delete;

    // A negative count throws InvalidArgument.
    void addData(const TUint8* bytes, TInt32 count);
    Vec<TUint8> digest() const;

    // The digest of `count` bytes in one step.
    static Vec<TUint8> digestOf(const TUint8* bytes, TInt32 count);

private:
    std::unique_ptr<QCryptographicHash> mState;
};
