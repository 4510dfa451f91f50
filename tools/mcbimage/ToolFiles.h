#pragma once
// File input and output and the command line of the tools.
#include <cstdint>
#include <string>
#include <vector>

namespace McbImage {

// Whole-file reads and writes; they throw ToolError naming the file.
std::string readTextFile(const std::string& path);
std::vector<uint8_t> readBinaryFile(const std::string& path);
void writeFile(const std::string& path, const void* data, size_t size);

// Reads "INPUT [-o OUTPUT]" from a tool's command line; false when it is malformed.
bool parseCommandLine(int argc, char** argv, std::string& input, std::string& output);

}  // namespace McbImage
