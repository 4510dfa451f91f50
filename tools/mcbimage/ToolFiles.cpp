/*
 * Reads and writes whole files in binary mode, so bytes pass through unchanged, and parses the
 * command line the tools share.
 */
#include "ToolFiles.h"

#include <cstring>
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
    // Truncates any existing file. The second check catches a write that fails after a successful
    // open.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw ToolError("cannot write " + path);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    if (!out) throw ToolError("cannot write " + path);
}

// The first argument not starting with '-' is the input, and -o takes the next argument as the
// output; a later -o replaces an earlier one. A second input, any other option, or a trailing -o
// with nothing after it makes the line malformed. output stays untouched when -o is absent.
bool parseCommandLine(int argc, char** argv, std::string& input, std::string& output) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (input.empty() && argv[i][0] != '-') {
            input = argv[i];
        } else {
            return false;
        }
    }
    return !input.empty();
}

}  // namespace McbImage
