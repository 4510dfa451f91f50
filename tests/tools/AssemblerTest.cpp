// The assembler's text format, its errors, and the disassembler's promise:
// assembling what it prints gives back the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Assembler.h"
#include "ImageModel.h"

using namespace McbImage;

namespace {

std::vector<uint8_t> assembleBytes(const std::string& source) {
    // Goes from source text to image bytes, so errors from both the assembler and the image writer
    // come out as ToolError.
    return writeImage(assemble(source));
}

// Disassembles the bytes and assembles the text again. If the printed text does not assemble, the
// text is put in the failure message and an empty vector is returned, so the byte comparison fails
// as well.
std::vector<uint8_t> roundTrip(const std::vector<uint8_t>& bytes) {
    std::string text = disassemble(readImage(bytes.data(), bytes.size()));
    try {
        return assembleBytes(text);
    } catch (const ToolError& e) {
        ADD_FAILURE() << e.what() << "\n" << text;
        return {};
    }
}

// Reads a little-endian 32-bit word at byte offset at.
uint32_t word(const std::vector<uint8_t>& code, size_t at) {
    return uint32_t(code[at]) | uint32_t(code[at + 1]) << 8 | uint32_t(code[at + 2]) << 16 |
           uint32_t(code[at + 3]) << 24;
}

TEST(Assembler, SymbolsResolveInTheirOwnNameSpaces) {
    Image image = assemble(R"(
        image "demo\x00\u{E9}"        # any bytes in the identifier
        widths 1 2 1 1 1 1 1 1 1
        globals 8
        export "main" start main
        virtual "<a>.run"
          entry Derived later main
        class Base width 2
          refs 1 2
          arrays 3:ref 4:data 5:0x10
        class Derived parent Base parentflag 255
          ignored Base 7
        method main params 1 results 2 locals 3 width 1
          refs 0
          arrays2 6:ref
        string hello "Hi \"you\"\n"
        string "second"
    start:
        PUSH_STRING hello
        SET_CLASS Derived
        CALL later main
        VCALL "<a>.run"
        NATIVE String 10
        NATIVE 77 1
        TRY -1 later
    later: JMP16 start
        bytes 0x7D 255 -1
    )");
    EXPECT_EQ(image.identifier, std::string("demo\0\xC3\xA9", 7));
    EXPECT_EQ(image.widths[1], 2);
    EXPECT_EQ(image.globalDataSize, 8u);
    ASSERT_EQ(image.directExports.size(), 1u);
    EXPECT_EQ(image.directExports[0].codeAddress, 0u);
    // Instruction sizes up to the label: PUSH_STRING 5, SET_CLASS 5, CALL 9, VCALL 5, two NATIVEs
    // of 3 each, and TRY 9, which gives 39.
    const uint32_t later = 5 + 5 + 9 + 5 + 3 + 3 + 9;
    ASSERT_EQ(image.virtualExports.size(), 1u);
    // Derived is the second class, so it resolves to class number 1.
    EXPECT_EQ(image.virtualExports[0].entries[0].classNumber, 1u);
    EXPECT_EQ(image.virtualExports[0].entries[0].codeAddress, later);
    ASSERT_EQ(image.classes.size(), 2u);
    EXPECT_EQ(image.classes[0].width, 2);
    EXPECT_EQ(image.classes[0].references, (std::vector<uint32_t>{1, 2}));
    ASSERT_EQ(image.classes[0].arrays.size(), 3u);
    // In the arrays list, ref gives flag 0xFF, data gives 0x00, and a number is stored as written.
    EXPECT_EQ(image.classes[0].arrays[0].flag, 0xFF);
    EXPECT_EQ(image.classes[0].arrays[1].flag, 0x00);
    EXPECT_EQ(image.classes[0].arrays[2].flag, 0x10);
    EXPECT_EQ(image.classes[1].hasParent, 255u);
    EXPECT_EQ(image.classes[1].parent, 0u);
    // A class name in the ignored list resolves to its index, so Base becomes 0 and 7 stays 7.
    EXPECT_EQ(image.classes[1].ignored, (std::vector<uint32_t>{0, 7}));
    ASSERT_EQ(image.methods.size(), 1u);
    EXPECT_EQ(image.methods[0].width, 1);
    EXPECT_EQ(image.methods[0].parameterWords, 1u);
    EXPECT_EQ(image.methods[0].resultWords, 2u);
    EXPECT_EQ(image.methods[0].localWords, 3u);
    EXPECT_EQ(image.methods[0].secondArrays[0].offset, 6u);
    EXPECT_EQ(image.strings, (std::vector<std::string>{"Hi \"you\"\n", "second"}));

    const std::vector<uint8_t>& c = image.code;
    // After the label come JMP16 (3 bytes) and the three raw bytes, so the total is 39 + 3 + 3 =
    // 45.
    ASSERT_EQ(c.size(), later + 3 + 3);
    EXPECT_EQ(c[0], 25);
    EXPECT_EQ(word(c, 1), 0u);  // string "hello"
    EXPECT_EQ(word(c, 6), 1u);  // class Derived
    EXPECT_EQ(word(c, 11), later);
    // The same name main is a label in CALL's first operand and a method in its second, and each
    // resolves in its own table.
    EXPECT_EQ(word(c, 15), 0u);  // method main
    EXPECT_EQ(word(c, 20), 0u);  // virtual export position 0
    EXPECT_EQ(c[25], 8);         // String
    EXPECT_EQ(c[28], 77);
    EXPECT_EQ(word(c, 31), 0xFFFFFFFFu);
    // The TRY offset is counted from its last byte, 31 + 7 = 38, so the target 39 is stored as 1.
    EXPECT_EQ(int32_t(word(c, 35)), int32_t(later) - (31 + 7));  // from TRY's last byte
    // JMP16 sits at 39 and its last byte at 41, so reaching address 0 stores -41.
    EXPECT_EQ(int16_t(c[later + 1] | c[later + 2] << 8), -int32_t(later + 2));
    // The operand -1 is written as the byte 0xFF.
    EXPECT_EQ(std::vector<uint8_t>(c.end() - 3, c.end()), (std::vector<uint8_t>{0x7D, 0xFF, 0xFF}));
}

TEST(Assembler, FaultsNameTheirLine) {
    struct Case {
        std::string source;
        std::string message;
    };
    const Case cases[] = {
        {"NOP\nFROB 1", "line 2: unknown instruction or directive 'FROB'"},
        {"JMP16 nowhere", "line 1: unknown label 'nowhere'"},
        {"a:\na: NOP", "line 2: label 'a' is defined twice"},
        {"CALL 0", "line 1: CALL needs 2 operand(s)"},
        {"NOP 1", "line 1: unexpected '1'"},
        {"NATIVE Strings 1", "line 1: unknown native group 'Strings'"},
        {"entry 0 0 0", "line 1: 'entry' belongs to a 'virtual' export"},
        {"string s \"open", "line 1: unterminated string"},
        {"string s \"\\q\"", "line 1: unknown escape \\q"},
        {"PUSH_SLOT8 200\nPUSH_SLOT8 256", "line 2: 256 is outside -128..255"},
        {"VCALL run", "line 1: a virtual export is named by a quoted string"},
        {"refs 1", "line 1: 'refs' outside a class or method"},
        {"class A\nclass A", "line 2: class 'A' is defined twice"},
        {"class A params 1", "line 1: 'params' is not a class attribute"},
        {"method m width 3", "line 1: a width must be 1, 2 or 4"},
    };
    // Each case must throw, and the message must match exactly, including its line number.
    for (const Case& c : cases) {
        try {
            assemble(c.source);
            ADD_FAILURE() << "no error for: " << c.source;
        } catch (const ToolError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }

    // Faults found while resolving and writing.
    std::string farJump = "start: NOP\nbytes";
    // 40000 zero bytes put start more than 32768 bytes behind the jump, beyond a signed 16-bit
    // offset.
    for (int i = 0; i < 40000; ++i) farJump += " 0";
    farJump += "\nJZ16 start";
    EXPECT_THROW(assemble(farJump), ToolError);
    // Both sources assemble, but the values do not fit the written image, so the fault comes from
    // writeImage.
    EXPECT_THROW(assembleBytes("widths 1 1 1 1 1 1 1 1 1\nexport \"x\" 256 0"), ToolError);
    EXPECT_THROW(assembleBytes("method width 1 refs 300"), ToolError);
}

// Images that print awkwardly: odd bytes in strings, code that does not decode,
// targets in the middle of instructions, repeated virtual export names.
std::vector<Image> awkwardImages() {
    std::vector<Image> images;
    Image a;
    // The identifier holds a control byte, a quote, a backslash and 0xFF, all of which the
    // disassembler has to escape.
    a.identifier = std::string("\x01\"\\\xFF", 4);
    a.widths = {{1, 2, 4, 1, 2, 4, 1, 2, 4}};
    // The largest 32-bit value checks that the count is printed without sign or truncation.
    a.globalDataSize = 0xFFFFFFFF;
    a.strings = {std::string("\0\x7F\xC3", 3), "\xE2\x82\xAC ok \xED\xA0\x80 \xF4\x90\x80\x80", "\t\r\n"};
    a.directExports = {{"d", 3, 0xFFFF}, {"e", 0, 0}};
    a.virtualExports = {{"v", {{0xFF, 7, 2}}}, {"v", {}}, {"w", {{1, 0, 0}}}};
    a.classes.resize(2);
    a.classes[0].width = 1;
    a.classes[0].references = {255};
    a.classes[1].hasParent = 3;
    a.classes[1].parent = 9;
    a.classes[1].ignored = {0xFFFFFFFF};
    a.methods.resize(1);
    a.methods[0].width = 2;
    a.methods[0].firstArrays = {{0xFF, 65535}, {0x00, 1}};
    a.code = {21,  0xFF, 0xFF,                    // JMP16 into its own operand
              119, 4,    0,    0, 0, 9, 0, 0, 0,  // CALL into the middle of itself, method 9
              120, 1,    0,    0, 0,              // VCALL of the second "v": printed as a number
              120, 9,    0,    0, 0,              // VCALL past the list
              125, 0x80,                          // not opcodes
              30,  2,    0,                       // NATIVE of a group without a name
              122, 5,    0,    0, 0, 0, 0, 0, 0,  // TRY of a class past the records
              23,  1,    2};                      // PUSH_I32 cut off by the end
    images.push_back(a);

    // A default-built Image must also survive the round trip.
    Image empty;
    images.push_back(empty);
    return images;
}

TEST(Disassembler, AssemblingTheDisassemblyGivesTheSameBytes) {
    // The comparison is on written bytes rather than on Image fields, so anything writeImage drops
    // is not checked.
    for (const Image& image : awkwardImages()) {
        std::vector<uint8_t> bytes = writeImage(image);
        EXPECT_EQ(roundTrip(bytes), bytes);
    }

    // The hand-made seeds of the loader's fuzz corpus (*.mcb) come from other
    // sources and survive the trip as well. (The fuzzer's own finds may hold
    // counts of 0x80000000 or more, which read as 0 and are printed as such.)
    int seeds = 0;
    // Files that readImage rejects are skipped, and the count below makes sure at least one seed
    // was compared, so an empty or wrong directory fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(MCB_LOADER_CORPUS_DIR)) {
        if (entry.path().extension() != ".mcb") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        try {
            readImage(bytes.data(), bytes.size());
        } catch (const ToolError&) {
            continue;
        }
        EXPECT_EQ(roundTrip(bytes), bytes) << entry.path();
        ++seeds;
    }
    EXPECT_GT(seeds, 0);
}

TEST(Disassembler, MalformedImagesAreReportedNotPrinted) {
    const std::vector<uint8_t> truncated = {2, 'a', 'b', 0xFF, 0xFF, 0, 1, 4, 4};
    try {
        readImage(truncated.data(), truncated.size());
        ADD_FAILURE() << "a truncated image was read";
    } catch (const ToolError& e) {
        // The reported byte offset, 9, is the length of the input, where reading ran out.
        EXPECT_EQ(std::string(e.what()), "not a valid image (byte 9): InvalidArgumentException");
    }
}

}  // namespace
