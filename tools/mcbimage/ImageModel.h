#pragma once
// An image as plain values, field by field as it is stored, so that writing it
// gives back exactly the bytes it was read from. The assembler builds one from
// text, the disassembler prints one, and both go through this model.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace McbImage {

// A fault in the text or in an image that the tools cannot express.
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DirectExport {
    std::string name;  // UTF-8 bytes as stored
    uint32_t codeAddress = 0;
    uint32_t methodNumber = 0;
};

struct VirtualEntry {
    uint32_t classNumber = 0;
    uint32_t codeAddress = 0;
    uint32_t methodNumber = 0;
};

struct VirtualExport {
    std::string name;
    std::vector<VirtualEntry> entries;
};

struct ArrayField {
    uint8_t flag = 0;  // 0x00 data, 0xFF references
    uint32_t offset = 0;
};

struct ClassDef {
    uint8_t width = 4;
    std::vector<uint32_t> references;
    std::vector<ArrayField> arrays;
    uint32_t hasParent = 0;  // the stored flag; non-zero means `parent` follows
    uint32_t parent = 0;
    std::vector<uint32_t> ignored;
};

struct MethodDef {
    uint8_t width = 4;
    uint32_t parameterWords = 0;
    std::vector<uint32_t> firstReferences;
    std::vector<ArrayField> firstArrays;
    uint32_t resultWords = 0;
    uint32_t localWords = 0;
    std::vector<uint32_t> secondReferences;
    std::vector<ArrayField> secondArrays;
};

struct Image {
    std::string identifier;
    std::array<uint8_t, 9> widths{{4, 4, 4, 4, 4, 4, 4, 4, 4}};
    uint32_t globalDataSize = 0;
    std::vector<DirectExport> directExports;
    std::vector<VirtualExport> virtualExports;
    std::vector<ClassDef> classes;
    std::vector<MethodDef> methods;
    std::vector<std::string> strings;  // UTF-8 bytes as stored
    std::vector<uint8_t> code;
};

// The image's bytes. Throws ToolError when a value does not fit its width.
std::vector<uint8_t> writeImage(const Image& image);

// Parses an image's bytes. Throws ToolError with the loader's message when
// the bytes are not a well-formed image.
Image readImage(const uint8_t* bytes, size_t size);

}  // namespace McbImage
