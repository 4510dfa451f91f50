/*
 * Checks HashObject against published SHA-256 digests, both in one call through digestOf and fed
 * piece by piece through addData. digest() may be called at any point without ending the feeding,
 * and a fresh object gives the digest of empty input. Negative byte counts throw InvalidArgument
 * and leave the state as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "ErrorAssertions.h"
#include "HashObject.h"

namespace {

const TUint8* bytesOf(const std::string& s) {
    return reinterpret_cast<const TUint8*>(s.data());
}

// Writes the high nibble before the low one, two lowercase digits per byte, so the output matches
// the vectors' spelling.
std::string hex(const Vec<TUint8>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (TUint8 b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Published SHA-256 test vectors.
struct Vector {
    std::string message;
    const char* digest;
};
// The first entry is the digest of empty input, which the incremental tests use as the expected
// value for an object that has been fed nothing.
const Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(HashObject, OneStepDigestsMatchKnownVectors) {
    for (const Vector& v : kVectors) {
        Vec<TUint8> digest = HashObject::digestOf(bytesOf(v.message), TInt32(v.message.size()));
        EXPECT_EQ(digest.size(), HashObject::kDigestLength);
        // Only the first 20 characters of the message go into a failure message, which keeps the
        // million-byte input out of the log.
        EXPECT_EQ(hex(digest), v.digest) << v.message.substr(0, 20);
    }
}

TEST(HashObject, FeedingInPiecesAndDigestingOnTheWay) {
    const Vector& v = kVectors[2];
    HashObject hash;
    EXPECT_EQ(hex(hash.digest()), kVectors[0].digest);
    // Uneven pieces, with a digest taken between them that must not end the feeding.
    TInt32 at = 0;
    // The pieces add up to 1 + 0 + 7 + 13 + 35 = 56, the length of the third vector's message. The
    // zero-length piece checks that adding nothing changes nothing.
    for (TInt32 piece : {1, 0, 7, 13, 35}) {
        hash.addData(bytesOf(v.message) + at, piece);
        at += piece;
        // After each piece, the running digest must equal a one-step digest of the prefix fed so
        // far.
        EXPECT_EQ(hex(hash.digest()), hex(HashObject::digestOf(bytesOf(v.message), at)));
    }
    ASSERT_EQ(at, TInt32(v.message.size()));
    EXPECT_EQ(hex(hash.digest()), v.digest);
    // A second call must give the same value, so taking a digest must not consume or change the
    // state.
    EXPECT_EQ(hex(hash.digest()), v.digest);
}

TEST(HashObject, NegativeCountIsRefused) {
    HashObject hash;
    EXPECT_RUNTIME_ERROR(hash.addData(bytesOf("abc"), -1), ErrorHandling::InvalidArgument);
    EXPECT_RUNTIME_ERROR(HashObject::digestOf(bytesOf("abc"), -3), ErrorHandling::InvalidArgument);
    // Both refused calls leave the object still showing the empty-input digest.
    EXPECT_EQ(hex(hash.digest()), kVectors[0].digest);
}

}  // namespace
