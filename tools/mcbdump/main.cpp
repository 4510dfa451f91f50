// mcbdump IMAGE.mcb [-o SOURCE.mcbs]: prints an image in the assembler's format
// (to standard output without -o).
#include <cstdio>
#include <string>

#include "Assembler.h"
#include "ToolFiles.h"

// Reads an image file, parses its bytes into the image model and disassembles that model to source
// text. The text goes to the -o file when one is given, and otherwise to standard output.
int main(int argc, char** argv) {
    std::string input, output;
    if (!McbImage::parseCommandLine(argc, argv, input, output)) {
        std::fprintf(stderr, "usage: mcbdump IMAGE.mcb [-o SOURCE.mcbs]\n");
        return 2;
    }
    try {
        std::vector<uint8_t> bytes = McbImage::readBinaryFile(input);
        std::string text = McbImage::disassemble(McbImage::readImage(bytes.data(), bytes.size()));
        // An empty output path means the text is written to standard output unchanged.
        if (output.empty())
            std::fwrite(text.data(), 1, text.size(), stdout);
        else
            McbImage::writeFile(output, text.data(), text.size());
    } catch (const McbImage::ToolError& e) {
        std::fprintf(stderr, "%s: %s\n", input.c_str(), e.what());
        return 1;
    }
    return 0;
}
