#pragma once
// Text <-> image model. The text format is described in tools/README.md.
#include <string>

#include "ImageModel.h"

namespace McbImage {

// Assembles source text. Throws ToolError("line N: ...") on the first fault.
Image assemble(const std::string& source);

// Prints an image as source text that assembles to the same bytes.
std::string disassemble(const Image& image);

}  // namespace McbImage
