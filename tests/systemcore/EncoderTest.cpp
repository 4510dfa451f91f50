/*
 * Checks the UTF-8 conversion of text held as 16-bit units, in both directions. Encoding writes
 * each unit by itself, surrogates included, in one to three bytes. Decoding accepts sequences of
 * one to four bytes and turns a four-byte one into a surrogate pair. Malformed input must throw:
 * DataFormat for a stray continuation byte, IndexOutOfBounds for a sequence cut off by the end.
 * The helpers copy results into std::vector so gtest can compare and print them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Encoder.h"
#include "ErrorAssertions.h"

namespace {

// Copies the encoder's Vec into a std::vector so EXPECT_EQ can compare it with a brace-initialised
// byte list.
std::vector<TUint8> encode(const OString& text) {
    Vec<TUint8> bytes = Encoder::encodeUtf8(text);
    return std::vector<TUint8>(bytes.begin(), bytes.end());
}

OString decode(const std::vector<TUint8>& bytes) {
    return Encoder::decodeUtf8(bytes.data(), TInt32(bytes.size()));
}

std::vector<TUint16> unitsOf(const OString& s) {
    // Copies exactly length() units, so the comparison does not depend on any terminator.
    return std::vector<TUint16>(s.units(), s.units() + s.length());
}

TEST(Encoder, EncodesEachUnitInOneToThreeBytes) {
    // Worked example for 0xE9 (binary 000 1110 1001): 110 plus the top five bits gives 0xC3, and
    // 10 plus the low six bits gives 0xA9. Each surrogate unit is encoded as its own three-byte
    // sequence, so this pair takes six bytes instead of one four-byte sequence.
    const TUint16 units[] = {'A', 0xE9, 0x20AC, 0xD83D, 0xDE00};
    EXPECT_EQ(encode(OString(units, 5)),
              (std::vector<TUint8>{'A', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}));
    EXPECT_TRUE(encode(OString()).empty());
}

TEST(Encoder, DecodesSequencesOfEveryLength) {
    struct Case {
        std::vector<TUint8> bytes;
        std::vector<TUint16> units;
    };
    const Case cases[] = {
        {{}, {}},
        {{'h', 'i'}, {'h', 'i'}},
        {{0xC3, 0xA9}, {0xE9}},
        {{0xE2, 0x82, 0xAC, 'x'}, {0x20AC, 'x'}},
        // A four-byte sequence becomes a surrogate pair, not a cut-off unit.
        {{0xF0, 0x9F, 0x98, 0x80}, {0xD83D, 0xDE00}},
        // Surrogates encoded one by one, as the encoder writes them.
        {{0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}, {0xD83D, 0xDE00}},
    };
    for (const Case& c : cases) EXPECT_EQ(unitsOf(decode(c.bytes)), c.units);
}

TEST(Encoder, MalformedInputThrowsWithItsCode) {
    struct Case {
        std::vector<TUint8> bytes;
        TInt32 code;
    };
    // A continuation byte with no lead byte is a format fault. A lead byte whose sequence runs
    // past the end is an index fault, even after valid bytes.
    const Case cases[] = {
        {{0x80}, ErrorHandling::DataFormat},
        {{'a', 0xBF, 'b'}, ErrorHandling::DataFormat},
        {{0xC3, 0xA9, 0xA9}, ErrorHandling::DataFormat},  // one continuation byte too many
        {{0xC3}, ErrorHandling::IndexOutOfBounds},
        {{'a', 0xE2, 0x82}, ErrorHandling::IndexOutOfBounds},
        {{0xF0, 0x9F, 0x98}, ErrorHandling::IndexOutOfBounds},
    };
    for (const Case& c : cases) EXPECT_RUNTIME_ERROR(decode(c.bytes), c.code);
    // A null buffer with a negative length is refused before any byte is read.
    EXPECT_RUNTIME_ERROR(Encoder::decodeUtf8(nullptr, -1), ErrorHandling::InvalidArgument);
}

TEST(Encoder, RoundTripKeepsEveryUnit) {
    std::vector<TUint16> all;
    // Every seventh unit from 1 to 0xFFFF gives 9363 units, since 65534 / 7 = 9362 exactly, so
    // 0xFFFF itself is included. Some of them fall in the surrogate range and are unpaired, which
    // the one-unit-at-a-time encoding must still bring back unchanged.
    for (TUint32 u = 1; u <= 0xFFFF; u += 7) all.push_back(TUint16(u));
    OString text(all.data(), TInt32(all.size()));
    EXPECT_EQ(decode(encode(text)), text);
}

}  // namespace
