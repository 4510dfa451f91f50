/*
 * Writes and reads trace-log files. create opens the file, records a monotonic start time and
 * writes the header. Each write method fills a node and stamps it with the microseconds since
 * create. writeNode then encodes the node whole in memory, writes it and flushes it. Reading
 * parses the header and then, when asked, each log node by its type byte into mNodes, which owns
 * them. Every decoding error is thrown as ReadFailure and caught in read, which turns it into
 * false and an error text.
 */
#include "tracelog.h"

#include <QDateTime>
#include <chrono>
#include <memory>

#include "ErrorHandling.h"
#include "OString.h"
#include "TraceCodec.h"

namespace Trace {

const char* const TraceLog::kProducerName = "Keltu Studio Emulator";

namespace {

TInt64 monotonicMicros() {
    using namespace std::chrono;
    // A steady clock keeps time stamps from going backwards when the wall clock is changed.
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

CAppsString decimal(TInt64 value) {
    // The magnitude is formatted and the sign is then prepended, so -42 becomes "42" and then
    // "-42".
    CAppsString text = CAppsString::fromUInt64(TUint64(value < 0 ? -value : value));
    if (value < 0) text.insert(0, TUint16('-'));
    return text;
}

CAppsString concat(const char* prefix, const CAppsString& tail) {
    CAppsString text(prefix);
    text.insert(text.size(), tail);
    return text;
}

// Reads a payload length and checks it against the rest of the file.
TInt32 readLength(CAppsFileReader& reader) {
    // The field is read unsigned and cast, so values of 2^31 and above become negative and are
    // rejected; FF FF FF FF gives -1. A length past the rest of the file is rejected before any
    // payload is read.
    TInt32 length = TInt32(TraceDecode::u32(reader));
    if (length < 0 || length > reader.length() - reader.position())
        TraceDecode::fail(concat("invalid length: ", decimal(length)));
    return length;
}

// Lets the node read its payload and leaves the reader at the payload's end.
void readPayload(CAppsFileReader& reader, TraceLog::NodeBase& node, TInt32 length) {
    // end is taken before the node reads, because reading moves the reader.
    TInt64 end = reader.position() + length;
    node.read(reader, length);
    TInt64 position = reader.position();
    // Reading past the declared length means the payload's fields did not fit in it.
    if (position > end) TraceDecode::fail("read: length exceeded");
    // Reading less is allowed; the rest is skipped, such as fields a later version added.
    if (position < end && !reader.setPosition(end)) TraceDecode::fail("unexpected end of file");
}

}  // namespace

TraceLog::~TraceLog() {
    clearNodes();
}

// ---- Writing ----

void TraceLog::create(const CAppsString& path) {
    if (!mWriter.open(path)) ErrorHandling::throwError(ErrorHandling::IO, OString::fromCAppsString(path));
    // Time stamps of later nodes count from here.
    mStartMicros = monotonicMicros();
    QDateTime now = QDateTime::currentDateTime();
    HeaderNode header;
    header.producer.text = CAppsString(kProducerName);
    header.created.year = TUint16(now.date().year());
    header.created.month = TUint8(now.date().month());
    header.created.day = TUint8(now.date().day());
    header.created.hour = TUint8(now.time().hour());
    header.created.minute = TUint8(now.time().minute());
    header.created.second = TUint8(now.time().second());
    writeNode(header);
}

TUint64 TraceLog::elapsed() const {
    TInt64 micros = monotonicMicros() - mStartMicros;
    // The result is clamped at 0. The count is in microseconds, which matches the header's default
    // of one million units per second.
    return micros < 0 ? 0 : TUint64(micros);
}

void TraceLog::writeNode(const NodeBase& node) {
    TraceEncoder out;
    out.node(node);
    // Each node is flushed at once, so a failed write or flush of this node throws an IO error
    // from this call.
    if (!mWriter.writeByteBufferToFile(out.bytes().data(), out.bytes().size()) || !mWriter.flush())
        ErrorHandling::throwError(ErrorHandling::IO);
}

template <typename Node>
void TraceLog::writeLogNode(Node& node, TUint32 a) {
    // The time stamp is taken just before encoding, after the caller has filled the node's other
    // fields.
    node.time = elapsed();
    node.a = a;
    writeNode(node);
}

template <typename Node>
void TraceLog::writePairNode(TUint32 a, TUint32 b) {
    Node node;
    node.b = b;
    writeLogNode(node, a);
}

void TraceLog::writeBinary(TUint32 a, TUint32 b, TUint64 c, const CAppsString& text, const Vec<signed char>& data,
                           TUint32 d, TUint32 e) {
    BinaryNode node;
    node.b = b;
    node.c = c;
    node.text.text = text;
    node.data.bytes = data;
    node.d = d;
    node.e = e;
    writeLogNode(node, a);
}

void TraceLog::writeMethodCall(TUint32 a, TUint32 b) {
    writePairNode<MethodCallNode>(a, b);
}

void TraceLog::writeMethodReturn(TUint32 a) {
    MethodReturnNode node;
    writeLogNode(node, a);
}

void TraceLog::writeGarbageCollection(TUint32 a, TUint32 b, TUint64 c) {
    // Garbage collections use the entity layout, with b and c after the log fields.
    GarbageCollectionNode node;
    node.b = b;
    node.c = c;
    writeLogNode(node, a);
}

void TraceLog::writeStopTrace(TUint32 a) {
    StopTraceNode node;
    writeLogNode(node, a);
}

void TraceLog::writeStartTrace(TUint32 a, TUint32 b) {
    writePairNode<StartTraceNode>(a, b);
}

void TraceLog::writeMessage(TUint32 a, const CAppsString& text) {
    MessageNode node;
    node.message.text = text;
    writeLogNode(node, a);
}

void TraceLog::writeExceptionThrown(TUint32 a, TUint32 b, TUint32 c) {
    ExceptionThrownNode node;
    node.b = b;
    node.c = c;
    writeLogNode(node, a);
}

void TraceLog::writeExceptionCaught(TUint32 a, TUint32 b) {
    writePairNode<ExceptionCaughtNode>(a, b);
}

// ---- Reading ----

void TraceLog::readAndCheckType(CAppsFileReader& reader, TInt32 expectedType) {
    // The type must fit in the single type byte.
    MCB_ASSERT(expectedType < 255);
    TUint8 found;
    if (!reader.readByte(found)) TraceDecode::fail("unexpected end of file");
    if (found == expectedType) return;
    CAppsString text = concat("invalid type (expecting type: ", decimal(expectedType));
    text.insert(text.size(), concat(") ", decimal(found)));
    TraceDecode::fail(text);
}

void TraceLog::readNode(CAppsFileReader& reader, NodeBase& node) {
    // A nested node must carry its own type code, then a length checked against the file, then the
    // payload.
    readAndCheckType(reader, node.typeCode());
    readPayload(reader, node, readLength(reader));
}

TraceLog::LogNode* TraceLog::newLogNode(TInt32 type) {
    switch (type) {
        case BinaryType:
            return new BinaryNode;
        case MethodCallType:
            return new MethodCallNode;
        case MethodReturnType:
            return new MethodReturnNode;
        case GarbageCollectionType:
            return new GarbageCollectionNode;
        case StopTraceType:
            return new StopTraceNode;
        case StartTraceType:
            return new StartTraceNode;
        case MessageType:
            return new MessageNode;
        case ExceptionThrownType:
            return new ExceptionThrownNode;
        case ExceptionCaughtType:
            return new ExceptionCaughtNode;
        default:
            return nullptr;
    }
}

bool TraceLog::read(CAppsFileReader& reader, CAppsString* errorText, TInt32 readAll) {
    clearNodes();
    try {
        if (!reader.isOpen()) TraceDecode::fail("File is not open");
        // The header is reset before reading, so a failed read never leaves a previous file's
        // header behind, though it may leave this one's half filled.
        mHeader = HeaderNode();
        readNode(reader, mHeader);
        // Only readAll == 1 reads the log nodes; any other value stops after the header.
        while (readAll == 1 && !reader.isAtEnd()) {
            TUint8 type = TraceDecode::u8(reader);
            // The unique_ptr frees the node if its payload read throws; once the read succeeds,
            // mNodes takes ownership.
            std::unique_ptr<LogNode> node(newLogNode(type));
            if (!node) TraceDecode::fail(concat("Invalid type: ", decimal(type)));
            readPayload(reader, *node, readLength(reader));
            mNodes.append(node.release());
        }
        return true;
    } catch (const ReadFailure& failure) {
        // Nodes read before the failure stay in nodes(). The position reported is where the reader
        // stopped, not where the failing node began.
        if (errorText) {
            CAppsString text = concat("Error while reading location: ", decimal(reader.position()));
            text.insert(text.size(), failure.text);
            *errorText = text;
        }
        return false;
    }
}

void TraceLog::clearNodes() {
    // Each node is deleted before the vector is emptied.
    for (LogNode* node : mNodes) delete node;
    mNodes.clear();
}

}  // namespace Trace
