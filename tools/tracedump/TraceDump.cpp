/*
 * Renders a trace log as text: one header line, then one numbered line per node, each with its
 * time, type name and the fields of its node class. dumpFile opens the file by its absolute path
 * and reads the header alone. It then prints the header, rewinds the same reader and reads the
 * whole log. Errors go to err with the path and make dumpFile return 1; success returns 0.
 */
#include "TraceDump.h"

#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <string>

#include "AppsFileIO.h"

namespace TraceDump {

using Trace::TraceLog;

namespace {

// The text in double quotes, with quotes, backslashes and control characters escaped.
std::string quoted(const CAppsString& text) {
    std::string out = "\"";
    // Works on the UTF-8 bytes. Bytes of 0x80 and above pass through, and only bytes below 0x20
    // become lower-case \xNN escapes, so DEL stays raw.
    for (char c : text.toUtf8String()) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Prints at most the first 32 bytes as space-separated lower-case hex pairs, and adds " ..." when
// there are more.
std::string hex(const Vec<signed char>& bytes) {
    constexpr TInt32 kShown = 32;
    std::string out;
    for (TInt32 i = 0; i < bytes.size() && i < kShown; ++i) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(bytes[i]));
        if (i) out += ' ';
        out += digits;
    }
    if (bytes.size() > kShown) out += " ...";
    return out;
}

// Seconds with six decimals; the raw count when the header gives no unit.
std::string timeText(TUint64 time, TUint64 unitsPerSecond) {
    char text[48];
    if (unitsPerSecond == 0) {
        std::snprintf(text, sizeof text, "t=%llu", static_cast<unsigned long long>(time));
    } else {
        // Splits the time into whole seconds and a six-digit fraction. For time 2500000 at 1000000
        // units per second this gives 2 and 500000, printed as 2.500000s.
        unsigned long long seconds = time / unitsPerSecond;
        unsigned long long micros = (time % unitsPerSecond) * 1000000ULL / unitsPerSecond;
        std::snprintf(text, sizeof text, "%llu.%06llus", seconds, micros);
    }
    return text;
}

// Type codes outside the listed cases print as "unknown" rather than failing.
const char* nodeName(TInt32 type) {
    switch (type) {
        case TraceLog::BinaryType:
            return "binary";
        case TraceLog::MethodCallType:
            return "method-call";
        case TraceLog::MethodReturnType:
            return "method-return";
        case TraceLog::GarbageCollectionType:
            return "garbage-collection";
        case TraceLog::StopTraceType:
            return "stop-trace";
        case TraceLog::StartTraceType:
            return "start-trace";
        case TraceLog::MessageType:
            return "message";
        case TraceLog::ExceptionThrownType:
            return "exception-thrown";
        case TraceLog::ExceptionCaughtType:
            return "exception-caught";
        default:
            return "unknown";
    }
}

}  // namespace

void printHeader(std::ostream& out, const TraceLog::HeaderNode& header) {
    const TraceLog::DateTimeNode& t = header.created;
    char created[40];
    std::snprintf(created, sizeof created, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    // unsigned() makes version and revision print as numbers, whatever their integer type.
    out << "header version=" << unsigned(header.version) << '.' << unsigned(header.revision)
        << " producer=" << quoted(header.producer.text) << " created=" << created
        << " units-per-second=" << header.unitsPerSecond;
    // reserved appears only when it is non-zero.
    if (header.reserved) out << " reserved=" << header.reserved;
}

void printNode(std::ostream& out, const TraceLog::LogNode& node, TUint64 unitsPerSecond) {
    out << timeText(node.time, unitsPerSecond) << ' ' << nodeName(node.typeCode()) << " a=" << node.a;
    // Each cast is tried independently, so a node whose class derives from several of these types
    // prints the fields of each, in this order.
    if (auto* pair = dynamic_cast<const TraceLog::PairNode*>(&node)) out << " b=" << pair->b;
    if (auto* thrown = dynamic_cast<const TraceLog::ExceptionThrownNode*>(&node)) out << " c=" << thrown->c;
    if (auto* entity = dynamic_cast<const TraceLog::EntityNode*>(&node))
        out << " b=" << entity->b << " c=" << entity->c;
    if (auto* binary = dynamic_cast<const TraceLog::BinaryNode*>(&node)) {
        out << " text=" << quoted(binary->text.text) << " data[" << binary->data.bytes.size()
            << "]=" << hex(binary->data.bytes) << " d=" << binary->d << " e=" << binary->e;
    }
    if (auto* message = dynamic_cast<const TraceLog::MessageNode*>(&node))
        out << " text=" << quoted(message->message.text);
}

int dumpFile(const char* path, std::ostream& out, std::ostream& err) {
    // The reader accepts absolute paths only.
    CAppsString absolute = CAppsString::fromQString(QFileInfo(QString::fromLocal8Bit(path)).absoluteFilePath());
    CAppsFileReader reader;
    if (!reader.open(absolute)) {
        err << "tracedump: " << path << ": cannot open file\n";
        return 1;
    }
    TraceLog log;
    CAppsString error;
    // The header alone first, so that a bad header is reported before anything is printed.
    bool ok = log.read(reader, &error, 0);
    if (ok) {
        printHeader(out, log.header());
        out << '\n';
        // The reader is rewound to the start before the full read. If the rewind fails, the read
        // is skipped and ok stays false.
        ok = reader.setPosition(0) && log.read(reader, &error, 1);
        TInt32 index = 0;
        // Nodes the log holds are printed even when the full read failed; the error line then
        // follows on err.
        for (const TraceLog::LogNode* node : log.nodes()) {
            out << '#' << ++index << ' ';
            printNode(out, *node, log.header().unitsPerSecond);
            out << '\n';
        }
    }
    if (!ok) {
        err << "tracedump: " << path << ": " << error.toUtf8String() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace TraceDump
