#pragma once
// File input and output for the command-line tools.
#include <cstdint>
#include <string>
#include <vector>

namespace McbImage {

// Whole-file reads and writes; they throw ToolError naming the file.
std::string readTextFile(const std::string& path);
std::vector<uint8_t> readBinaryFile(const std::string& path);
void writeFile(const std::string& path, const void* data, size_t size);

}  // namespace McbImage
