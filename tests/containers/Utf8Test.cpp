#include <gtest/gtest.h>

#include <vector>

#include "Utf8.h"

namespace {

struct Decoded {
    Utf8::Result result;
    std::vector<TUint16> units;
    TInt32 errorAt;
};

Decoded decode(std::vector<TUint8> bytes, Utf8::Mode mode) {
    Vec<TUint16> out;
    TInt32 at = -1;
    Utf8::Result r = Utf8::decode(bytes.data(), TInt32(bytes.size()), out, mode, &at);
    return {r, std::vector<TUint16>(out.begin(), out.end()), at};
}

TEST(Utf8, DecodesEveryLengthInBothModes) {
    struct Case {
        std::vector<TUint8> bytes;
        std::vector<TUint16> units;
    };
    const Case cases[] = {
        {{'A'}, {'A'}},
        {{0xC3, 0xA9}, {0xE9}},
        {{0xE2, 0x82, 0xAC}, {0x20AC}},
        {{0xF0, 0x9F, 0x98, 0x80}, {0xD83D, 0xDE00}},  // U+1F600 as a surrogate pair
        {{0xF4, 0x8F, 0xBF, 0xBF}, {0xDBFF, 0xDFFF}},  // U+10FFFF
        {{0xED, 0xA0, 0xBD}, {0xD83D}},                // a lone surrogate as we write them
    };
    for (Utf8::Mode mode : {Utf8::Mode::Strict, Utf8::Mode::Lenient}) {
        for (const Case& c : cases) {
            Decoded d = decode(c.bytes, mode);
            EXPECT_EQ(d.result, Utf8::Result::Ok);
            EXPECT_EQ(d.units, c.units);
        }
    }
}

TEST(Utf8, StrictModeReportsBadLeadAndTruncation) {
    Decoded bad = decode({'a', 0x80, 'b'}, Utf8::Mode::Strict);
    EXPECT_EQ(bad.result, Utf8::Result::BadLeadByte);
    EXPECT_EQ(bad.errorAt, 1);
    EXPECT_EQ(bad.units, std::vector<TUint16>{'a'});
    Decoded cut = decode({'a', 0xE2, 0x82}, Utf8::Mode::Strict);
    EXPECT_EQ(cut.result, Utf8::Result::Truncated);
    EXPECT_EQ(cut.errorAt, 1);
    // Five leading one bits: a five-byte sequence, kept in 16 bits.
    Decoded five = decode({0xF8, 0x80, 0x80, 0x81, 0x81}, Utf8::Mode::Strict);
    EXPECT_EQ(five.result, Utf8::Result::Ok);
    EXPECT_EQ(five.units, std::vector<TUint16>{0x41});
}

TEST(Utf8, LenientModeFollowsTheImageRules) {
    // A continuation byte in lead position leads a two-byte sequence.
    EXPECT_EQ(decode({0x81, 0x81}, Utf8::Mode::Lenient).units, std::vector<TUint16>{0x41});
    // A cut-off sequence at the end is dropped without reading past it.
    Decoded cut = decode({'x', 0xF0, 0x9F}, Utf8::Mode::Lenient);
    EXPECT_EQ(cut.result, Utf8::Result::Ok);
    EXPECT_EQ(cut.units, std::vector<TUint16>{'x'});
    // 0xF8..0xFF lead four-byte sequences whose lead bits are ignored.
    EXPECT_EQ(decode({0xFF, 0x81, 0x82, 0x83}, Utf8::Mode::Lenient).units, std::vector<TUint16>{0x1083});
}

}  // namespace
