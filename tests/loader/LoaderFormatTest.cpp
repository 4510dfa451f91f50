// The image layout as the loader reads it: the smallest image, repeated
// loads, truncation, malformed headers and records, counts that cannot be
// true, and the value and string readers.
#include <gtest/gtest.h>

#include <algorithm>

#include "ErrorAssertions.h"
#include "LoaderTestSupport.h"

namespace {

// The message that every rejected image reports together with ErrorHandling::Runtime.
const char* const kInvalidImage = "RuntimeException: OPEN BYTECODE EXCEPTION";

// Identifier "ab", magic, nine widths of 4, six zero counts and sizes, one NOP.
const std::vector<uint8_t> kMinimalImage = {2, 'a', 'b', 0xFF, 0xFF, 0x00, 0x01, 4, 4, 4, 4, 4, 4,   4,
                                            4, 4,   0,   0,    0,    0,    0,    0, 0, 0, 0, 0, 0,   0,
                                            0, 0,   0,   0,    0,    0,    0,    0, 0, 0, 0, 0, 0x00};
// Where the six counts of the minimal image start.
constexpr size_t kDirectCountAt = 16, kVirtualCountAt = 20, kClassCountAt = 28, kMethodCountAt = 32,
                 kStringCountAt = 36;

// Writes value little-endian, low byte first, into the four bytes at `at`; for example, 0x7FFFFFFF
// becomes FF FF FF 7F. operator[] does no bounds check, so at + 4 must not exceed the size.
void putWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// An image with no global data reserves nothing from the heap, but it still gets an entry in
// globalBlocks that holds 0.
TEST(LoaderFormat, MinimalImageLoadsAsImageZeroWithOneCodeByte) {
    // The identifier length and its two bytes take 3, the magic 4, the widths 9, the six counts
    // and sizes 24, and the code 1. 3 + 4 + 9 + 24 + 1 = 41.
    ASSERT_EQ(kMinimalImage.size(), 41u);
    RecordingHeap heap;
    LoaderMachine vm(&heap);
    EXPECT_EQ(loadBytes(vm, "index.mcb", kMinimalImage), 0);

    ASSERT_EQ(vm.images().size(), 1);
    const VirtualMachine::BytecodeStruct& image = vm.images()[0];
    EXPECT_EQ(image.name, CAppsString("index.mcb"));
    EXPECT_EQ(std::string(image.identifier.begin(), image.identifier.end()), "ab");
    EXPECT_EQ(image.codeBase, 0);
    // imageSize counts the whole file including the header, while codeLength counts only the code
    // bytes.
    EXPECT_EQ(image.imageSize, 41);
    EXPECT_EQ(image.codeLength, 1);
    ASSERT_EQ(vm.code().size(), 1);
    EXPECT_EQ(vm.code()[0], 0);
    EXPECT_EQ(vm.exports().size(), 0);
    EXPECT_EQ(vm.classParents().size(), 0);
    EXPECT_EQ(vm.methods().size(), 0);
    EXPECT_EQ(vm.strings().size(), 0);
    ASSERT_EQ(vm.globalBlocks().size(), 1);
    EXPECT_EQ(vm.globalBlocks()[0], 0);
    EXPECT_TRUE(heap.allocations.empty());
    EXPECT_EQ(vm.highestClassNumber(), 0);
}

// Loading a name that is already loaded is a no-op that returns the existing image index.
TEST(LoaderFormat, AnImageLoadsOnceUnderOneName) {
    RecordingHeap heap;
    LoaderMachine vm(&heap);
    std::vector<uint8_t> app = imageFile("app");
    ASSERT_EQ(loadBytes(vm, "index.mcb", app), 0);
    TableSnapshot loaded(vm);
    size_t allocations = heap.allocations.size();

    EXPECT_EQ(loadBytes(vm, "index.mcb", app), 0);
    // The snapshot and the allocation count prove that the repeated load changed no table and
    // reserved no global block.
    EXPECT_TRUE(TableSnapshot(vm) == loaded);
    EXPECT_EQ(heap.allocations.size(), allocations);

    // The same bytes under another name are another image.
    EXPECT_EQ(loadBytes(vm, "copy.mcb", app), 1);
    // Code of each new image is appended, so the copy's codeBase equals image 0's code length.
    EXPECT_EQ(vm.images()[1].codeBase, vm.images()[0].codeLength);
}

TEST(LoaderFormat, TruncatedImageFailsWithCode6AndLeavesNothingBehind) {
    std::vector<uint8_t> app = imageFile("app");
    RecordingHeap heap;
    LoaderMachine vm(&heap);
    ASSERT_EQ(loadBytes(vm, "full", app), 0);
    // The code sits at the end of the file, so every byte before codeStart belongs to the header
    // and the tables.
    const size_t codeStart = app.size() - size_t(vm.images()[0].codeLength);
    const size_t identifierLength = app[0];

    // Each prefix gets a fresh machine and its own snapshot, so a failure must leave that machine
    // exactly as it was.
    for (size_t length = 0; length < codeStart; ++length) {
        LoaderMachine fresh(&heap);
        TableSnapshot before(fresh);
        std::vector<uint8_t> prefix(app.begin(), app.begin() + long(length));
        // Fewer bytes than the identifier length claims is a malformed header.
        TInt32 expected =
            length >= 1 && length < identifierLength ? ErrorHandling::Runtime : ErrorHandling::InvalidArgument;
        EXPECT_RUNTIME_ERROR(loadBytes(fresh, "cut", prefix), expected);
        EXPECT_TRUE(TableSnapshot(fresh) == before) << "prefix of " << length << " bytes";
    }
    // All fresh machines share `heap`, so the single allocation shows that no failed prefix
    // reserved global data.
    EXPECT_EQ(heap.allocations.size(), 1u);  // only the full image's global block

    // Cut inside the last instruction: the relocation walk refuses it.
    std::vector<uint8_t> cutInCode(app.begin(), app.end() - 1);
    LoaderMachine fresh(&heap);
    // The message is checked as well, to tell the relocation refusal apart from a plain read past
    // the end.
    EXPECT_RUNTIME_ERROR_MESSAGE(loadBytes(fresh, "cut", cutInCode), ErrorHandling::Runtime, kInvalidImage);
}

// Each case changes one byte of an image known to load, and expects the invalid-image error with
// all tables unchanged.
TEST(LoaderFormat, MalformedHeadersAndRecordsAreInvalidImages) {
    // The class array flag 0xFF and the method array flag 0x00 are accepted. The cases below
    // replace them with 0x01 and 0x7F, which are refused.
    McbImage::Image base = codeImage({0});
    base.identifier = "ab";
    base.classes.resize(1);
    base.classes[0].arrays = {{0xFF, 1}};
    base.methods.resize(1);
    base.methods[0].firstArrays = {{0x00, 2}};
    const std::vector<uint8_t> good = McbImage::writeImage(base);
    RecordingHeap heap;
    {
        LoaderMachine vm(&heap);
        ASSERT_EQ(loadBytes(vm, "good", good), 0);
    }

    // Byte positions in `good`: the header, then the class record at 32 and
    // the method record at 58.
    struct Case {
        const char* what;
        size_t at;
        uint8_t original;
        uint8_t changed;
    };
    // Widths of 0, 3 and 8 are refused, while the 4 in `good` loads. This holds in the header and
    // in both record types.
    const Case cases[] = {
        {"identifier longer than the image", 0, 2, 127},
        {"magic byte 0", 3, 0xFF, 0xFE},
        {"magic byte 3", 6, 0x01, 0x02},
        {"header width W0 of 0", 7, 4, 0},
        {"header width W4 of 3", 11, 4, 3},
        {"header width W8 of 8", 15, 4, 8},
        {"class record width 3", 32, 4, 3},
        {"class array flag 1", 41, 0xFF, 0x01},
        {"method record width 0", 58, 4, 0},
        {"method record width 8", 58, 4, 8},
        {"method array flag 0x7F", 71, 0x00, 0x7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This guards the byte positions: if the writer's layout moves, the test stops here
        // instead of changing an unrelated byte.
        ASSERT_EQ(good[c.at], c.original);
        std::vector<uint8_t> bytes = good;
        bytes[c.at] = c.changed;
        LoaderMachine vm(&heap);
        TableSnapshot before(vm);
        EXPECT_RUNTIME_ERROR_MESSAGE(loadBytes(vm, "bad", bytes), ErrorHandling::Runtime, kInvalidImage);
        EXPECT_TRUE(TableSnapshot(vm) == before);
    }
}

// 0x80 as a signed length byte is -128. A negative identifier length fails with InvalidArgument,
// not with the invalid-image Runtime error.
TEST(LoaderFormat, NegativeIdentifierLengthIsCode6) {
    std::vector<uint8_t> bytes = kMinimalImage;
    bytes[0] = 0x80;
    LoaderMachine vm(nullptr);
    EXPECT_RUNTIME_ERROR(loadBytes(vm, "bad", bytes), ErrorHandling::InvalidArgument);
}

TEST(LoaderFormat, CountsTheRemainingBytesCannotHoldFailBeforeAnythingIsReserved) {
    // 60 bytes: the minimal image with twenty code bytes.
    std::vector<uint8_t> base = kMinimalImage;
    // resize pads with zeros, so 19 more zero bytes follow the original code byte.
    base.resize(60, 0);
    for (size_t at : {kDirectCountAt, kVirtualCountAt, kClassCountAt, kMethodCountAt, kStringCountAt}) {
        std::vector<uint8_t> bytes = base;
        // A count of 0x7FFFFFFF needs far more bytes than the 60-byte image holds, so the loader
        // must reject it from the remaining length.
        putWord(bytes, at, 0x7FFFFFFF);
        LoaderMachine vm(nullptr);
        SCOPED_TRACE(at);
        EXPECT_RUNTIME_ERROR(loadBytes(vm, "huge", bytes), ErrorHandling::InvalidArgument);
        // Capacities under 1000 show that no table was reserved from the bogus count before the
        // check.
        EXPECT_LT(vm.exports().capacity(), 1000);
        EXPECT_LT(vm.classParents().capacity(), 1000);
        EXPECT_LT(vm.methods().capacity(), 1000);
        EXPECT_LT(vm.strings().capacity(), 1000);
    }

    // The same for the lengths inside records: a string, an offset list, an
    // entry count and an ignored list.
    McbImage::Image image = codeImage({0});
    image.strings = {"s"};
    image.classes.resize(1);
    image.classes[0].ignored = {0};
    image.virtualExports = {{"v", {{0, 0, 0}}}};
    image.methods.resize(1);
    image.methods[0].secondReferences = {1};
    const std::vector<uint8_t> good = McbImage::writeImage(image);
    // Returns the offset of the first match of needle in good, or good.size() when there is none.
    auto find = [&good](const std::vector<uint8_t>& needle) {
        return size_t(std::search(good.begin(), good.end(), needle.begin(), needle.end()) - good.begin());
    };
    // A four-byte length of 1 followed by 's' is the string "s", and the length word starts at the
    // match.
    const size_t stringLength = find({1, 0, 0, 0, 's'});
    // The pattern is the name "v" with its length word. The entry count is the word right after
    // those 5 bytes.
    const size_t entryCount = find({1, 0, 0, 0, 'v'}) + 5;
    for (size_t at : {stringLength, entryCount}) {
        std::vector<uint8_t> bytes = good;
        putWord(bytes, at, 0x7FFFFFFF);
        LoaderMachine vm(nullptr);
        SCOPED_TRACE(at);
        EXPECT_RUNTIME_ERROR(loadBytes(vm, "huge", bytes), ErrorHandling::InvalidArgument);
    }
}

// Both counts have the top bit set and load as zero, so the image loads with empty tables instead
// of failing.
TEST(LoaderFormat, CountsOf0x80000000OrMoreCountAsZero) {
    std::vector<uint8_t> bytes = kMinimalImage;
    putWord(bytes, kStringCountAt, 0x80000000u);
    putWord(bytes, kDirectCountAt, 0xFFFFFFFFu);
    LoaderMachine vm(nullptr);
    EXPECT_EQ(loadBytes(vm, "negative", bytes), 0);
    EXPECT_EQ(vm.strings().size(), 0);
    EXPECT_EQ(vm.exports().size(), 0);
}

TEST(LoaderFormat, ReadValueReadsUnsignedLittleEndianWidths) {
    Vec<signed char> bytes;
    for (int b : {0xFF, 0xFF, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x80}) bytes.append(static_cast<signed char>(b));
    TInt32 position = 0;
    // The buffer holds signed chars, yet FF FF reads as 65535, not -1, because bytes are taken
    // unsigned.
    EXPECT_EQ(VirtualMachine::readValue(bytes, position, 2), 65535u);
    EXPECT_EQ(position, 2);
    // 0x34 then 0x12 give 0x1234, low byte first.
    EXPECT_EQ(VirtualMachine::readValue(bytes, position, 2), 0x1234u);
    EXPECT_EQ(VirtualMachine::readValue(bytes, position, 4), 0xFFFFFFFFu);
    EXPECT_EQ(VirtualMachine::readValue(bytes, position, 1), 0x80u);
    EXPECT_EQ(position, 9);

    position = 0;
    // A width of 3 is refused with Runtime even though enough bytes remain.
    EXPECT_RUNTIME_ERROR_MESSAGE(VirtualMachine::readValue(bytes, position, 3), ErrorHandling::Runtime,
                                 "RuntimeException: OPENBYTOCE READ VALUE EXCEPTION");
    position = 7;
    // Only two bytes remain after position 7, so a four-byte read fails with InvalidArgument.
    EXPECT_RUNTIME_ERROR(VirtualMachine::readValue(bytes, position, 4), ErrorHandling::InvalidArgument);
}

TEST(LoaderFormat, ReadStringDecodesUtf8WithinTheStringsOwnBytes) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::u16string expected;
    };
    const Case cases[] = {
        {{'A', 'z'}, u"Az"},
        {{0xC3, 0xA9}, u"\u00E9"},
        {{0xE2, 0x82, 0xAC}, u"\u20AC"},
        {{0xF0, 0x9F, 0x98, 0x80}, u"\U0001F600"},  // a surrogate pair, not a truncated unit
        {{'A', 0xE2, 0x82}, u"A"},                  // a sequence cut off by the string's end
        {{}, u""},
    };
    for (const Case& c : cases) {
        Vec<signed char> bytes;
        // The length word is the byte count, little-endian. Every case is under 256 bytes, so only
        // the low byte is nonzero.
        for (int b : {int(c.bytes.size()), 0, 0, 0}) bytes.append(static_cast<signed char>(b));
        for (uint8_t b : c.bytes) bytes.append(static_cast<signed char>(b));
        bytes.append(static_cast<signed char>(0xAC));  // the next field: never part of the string
        TInt32 position = 0;
        OString s = VirtualMachine::readOString(bytes, position);
        EXPECT_EQ(units(s), c.expected);
        // Position moves past the length word and exactly the declared bytes, even when a cut
        // sequence decoded to fewer units.
        EXPECT_EQ(position, 4 + TInt32(c.bytes.size()));
    }

    Vec<signed char> cut;
    // The declared length is 5 but only one byte follows, so the read fails with InvalidArgument.
    for (int b : {5, 0, 0, 0, int('a')}) cut.append(static_cast<signed char>(b));
    TInt32 position = 0;
    EXPECT_RUNTIME_ERROR(VirtualMachine::readString(cut, position), ErrorHandling::InvalidArgument);
}

}  // namespace
