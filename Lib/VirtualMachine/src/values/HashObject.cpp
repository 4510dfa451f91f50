/*
 * Wraps a Qt SHA-256 state: addData forwards byte runs to it, digest copies its current result
 * into a byte vector, and digestOf does both on a fresh object.
 */
#include "HashObject.h"

#include <QCryptographicHash>

#include "ErrorHandling.h"

namespace {

Vec<TUint8> toVec(const QByteArray& bytes) {
    Vec<TUint8> out(bytes.size());
    for (char b : bytes) out.append(TUint8(b));
    return out;
}

}  // namespace

HashObject::HashObject() : mState(new QCryptographicHash(QCryptographicHash::Sha256)) {}

HashObject::~HashObject() = default;

void HashObject::addData(const TUint8* bytes, TInt32 count) {
    if (count < 0) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    // With a count of zero, bytes is never read.
    if (count > 0) mState->addData(reinterpret_cast<const char*>(bytes), count);
}

Vec<TUint8> HashObject::digest() const {
    return toVec(mState->result());
}

Vec<TUint8> HashObject::digestOf(const TUint8* bytes, TInt32 count) {
    HashObject hash;
    hash.addData(bytes, count);
    return hash.digest();
}
