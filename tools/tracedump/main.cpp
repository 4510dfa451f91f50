// tracedump FILE: prints a trace-log file node by node.
#include <iostream>

#include "TraceDump.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tracedump FILE\n";
        return 2;
    }
    return TraceDump::dumpFile(argv[1], std::cout, std::cerr);
}
