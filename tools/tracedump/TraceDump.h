#pragma once
// Readable text for trace-log files.
#include <ostream>

#include "tracelog.h"

namespace TraceDump {

// One line for a log node, without the trailing newline.
void printNode(std::ostream& out, const Trace::TraceLog::LogNode& node, TUint64 unitsPerSecond);
void printHeader(std::ostream& out, const Trace::TraceLog::HeaderNode& header);

// Prints the header and every node of the file at `path` to `out`. A file
// that cannot be opened or read is reported on `err` (after the nodes read
// before the fault); the result is then 1, else 0.
int dumpFile(const char* path, std::ostream& out, std::ostream& err);

}  // namespace TraceDump
