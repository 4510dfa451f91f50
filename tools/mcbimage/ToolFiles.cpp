#include "ToolFiles.h"

#include <fstream>
#include <iterator>

#include "ImageModel.h"

namespace McbImage {

std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ToolError("cannot open " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> readBinaryFile(const std::string& path) {
    std::string bytes = readTextFile(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void writeFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw ToolError("cannot write " + path);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    if (!out) throw ToolError("cannot write " + path);
}

}  // namespace McbImage
