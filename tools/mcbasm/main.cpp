// mcbasm SOURCE.mcbs -o IMAGE.mcb: assembles a text source into an image.
#include <cstdio>
#include <string>

#include "Assembler.h"
#include "ToolFiles.h"

// Reads the source named on the command line, assembles it into the image model, serializes that
// model to bytes and writes them to the -o file, which is required.
int main(int argc, char** argv) {
    std::string input, output;
    if (!McbImage::parseCommandLine(argc, argv, input, output) || output.empty()) {
        std::fprintf(stderr, "usage: mcbasm SOURCE.mcbs -o IMAGE.mcb\n");
        return 2;
    }
    try {
        std::vector<uint8_t> bytes = McbImage::writeImage(McbImage::assemble(McbImage::readTextFile(input)));
        McbImage::writeFile(output, bytes.data(), bytes.size());
    } catch (const McbImage::ToolError& e) {
        // Assembler errors already carry their line number, so only the source path is added in
        // front.
        std::fprintf(stderr, "%s: %s\n", input.c_str(), e.what());
        return 1;
    }
    return 0;
}
