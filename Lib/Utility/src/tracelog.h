#pragma once
// Trace-log files: a record of a VM run (method calls and returns, garbage
// collections, messages, exceptions, start and stop of tracing) for an
// external viewer.
//
// A file is a header node followed by log nodes up to its end. Each node is a
// type byte, a signed 32-bit big-endian payload length and the payload; all
// integers are big-endian. Readers skip payload bytes they do not understand,
// so later versions may lengthen a node.
#include "AppsFileIO.h"
#include "CAppsString.h"
#include "Types.h"
#include "Vec.h"

namespace Trace {

class TraceEncoder;

class TraceLog {
public:
    enum Type : TInt32 {
        StringType = 1,
        DateTimeType = 3,
        DataType = 4,
        HeaderType = 5,
        BinaryType = 101,
        MethodCallType = 102,
        MethodReturnType = 103,
        GarbageCollectionType = 104,
        StopTraceType = 105,
        StartTraceType = 106,
        MessageType = 107,
        ExceptionThrownType = 108,
        ExceptionCaughtType = 109,
    };
    static constexpr TInt32 kFirstLogType = BinaryType;
    static constexpr TInt32 kLastLogType = ExceptionCaughtType;
    static constexpr TUint64 kUnitsPerSecond = 1000000;
    static const char* const kProducerName;

    // A failed read: its text becomes part of the reader's error message.
    struct ReadFailure {
        CAppsString text;
    };

    class NodeBase {
    public:
        virtual ~NodeBase() = default;
        // Reads the payload; throws ReadFailure.
        virtual void read(CAppsFileReader& reader, TInt32 payloadLength) = 0;
        virtual TInt32 typeCode() const = 0;
        // Writes the payload (type and length are the encoder's).
        virtual void write(TraceEncoder& out) const = 0;
    };

    class StringNode : public NodeBase {
    public:
        StringNode() = default;
        explicit StringNode(const CAppsString& text) : text(text) {}
        void read(CAppsFileReader& reader, TInt32 payloadLength) override;
        TInt32 typeCode() const override { return StringType; }
        void write(TraceEncoder& out) const override;
        CAppsString text;
    };

    class DateTimeNode : public NodeBase {
    public:
        void read(CAppsFileReader& reader, TInt32 payloadLength) override;
        TInt32 typeCode() const override { return DateTimeType; }
        void write(TraceEncoder& out) const override;
        TUint16 year = 0;
        TUint8 month = 0, day = 0, hour = 0, minute = 0, second = 0;
    };

    class DataNode : public NodeBase {
    public:
        void read(CAppsFileReader& reader, TInt32 payloadLength) override;
        TInt32 typeCode() const override { return DataType; }
        void write(TraceEncoder& out) const override;
        Vec<signed char> bytes;
    };

    class HeaderNode : public NodeBase {
    public:
        void read(CAppsFileReader& reader, TInt32 payloadLength) override;
        TInt32 typeCode() const override { return HeaderType; }
        void write(TraceEncoder& out) const override;
        TUint8 version = 1;
        TUint8 revision = 0;
        StringNode producer;
        TUint32 reserved = 0;
        DateTimeNode created;  // local time
        TUint64 unitsPerSecond = kUnitsPerSecond;
    };

    // Base of the nodes that follow the header: a time stamp in the header's
    // units since the writer was created, and a first value.
    class LogNode : public NodeBase {
    public:
        void read(CAppsFileReader& reader, TInt32 payloadLength) override;
        void write(TraceEncoder& out) const override;
        TUint64 time = 0;
        TUint32 a = 0;
    };

    class EntityNode : public LogNode {
    public:
        void read(CAppsFileReader& reader, TInt32 payloadLength) override;
        void write(TraceEncoder& out) const override;
        TUint32 b = 0;
        TUint64 c = 0;
    };

    class GarbageCollectionNode : public EntityNode {
    public:
        TInt32 typeCode() const override { return GarbageCollectionType; }
    };

    class BinaryNode : public EntityNode {
    public:
        void read(CAppsFileReader& reader, TInt32 payloadLength) override;
        TInt32 typeCode() const override { return BinaryType; }
        void write(TraceEncoder& out) const override;
        StringNode text;
        DataNode data;
        TUint32 d = 0;
        TUint32 e = 0;
    };

    // A log node with one more 32-bit value b.
    class PairNode : public LogNode {
    public:
        void read(CAppsFileReader& reader, TInt32 payloadLength) override;
        void write(TraceEncoder& out) const override;
        TUint32 b = 0;
    };

    class MethodCallNode : public PairNode {
    public:
        TInt32 typeCode() const override { return MethodCallType; }
    };

    class MethodReturnNode : public LogNode {
    public:
        TInt32 typeCode() const override { return MethodReturnType; }
    };

    class StopTraceNode : public LogNode {
    public:
        TInt32 typeCode() const override { return StopTraceType; }
    };

    class StartTraceNode : public PairNode {
    public:
        TInt32 typeCode() const override { return StartTraceType; }
    };

    class MessageNode : public LogNode {
    public:
        void read(CAppsFileReader& reader, TInt32 payloadLength) override;
        TInt32 typeCode() const override { return MessageType; }
        void write(TraceEncoder& out) const override;
        StringNode message;
    };

    class ExceptionThrownNode : public PairNode {
    public:
        void read(CAppsFileReader& reader, TInt32 payloadLength) override;
        TInt32 typeCode() const override { return ExceptionThrownType; }
        void write(TraceEncoder& out) const override;
        TUint32 c = 0;
    };

    class ExceptionCaughtNode : public PairNode {
    public:
        TInt32 typeCode() const override { return ExceptionCaughtType; }
    };

    TraceLog() = default;
    ~TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    // ---- Writing ----
    // Creates (or truncates) the file, creating missing parent directories,
    // and writes the header with the current local date and time. Failures
    // throw an IO error, as do the node writers below.
    void create(const CAppsString& path);
    void writeBinary(TUint32 a, TUint32 b, TUint64 c, const CAppsString& text, const Vec<signed char>& data, TUint32 d,
                     TUint32 e);
    void writeMethodCall(TUint32 a, TUint32 b);
    void writeMethodReturn(TUint32 a);
    void writeGarbageCollection(TUint32 a, TUint32 b, TUint64 c);
    void writeStopTrace(TUint32 a);
    void writeStartTrace(TUint32 a, TUint32 b);
    void writeMessage(TUint32 a, const CAppsString& text);
    void writeExceptionThrown(TUint32 a, TUint32 b, TUint32 c);
    void writeExceptionCaught(TUint32 a, TUint32 b);
    // Time since creation in the header's units.
    TUint64 elapsed() const;

    // ---- Reading ----
    // Reads the header and, when readAll is 1, every log node after it. On
    // failure the result is false and errorText (when given) is
    // "Error while reading location: " + the reader's position + the reason.
    bool read(CAppsFileReader& reader, CAppsString* errorText, TInt32 readAll);
    const HeaderNode& header() const { return mHeader; }
    const Vec<LogNode*>& nodes() const { return mNodes; }

    // Reads one type byte; throws ReadFailure unless it is expectedType.
    static void readAndCheckType(CAppsFileReader& reader, TInt32 expectedType);
    // Reads a complete nested node of the node's own type into `node`.
    static void readNode(CAppsFileReader& reader, NodeBase& node);
    // A new empty log node for a type code, or null for any other code.
    static LogNode* newLogNode(TInt32 type);

private:
    void writeNode(const NodeBase& node);
    template <typename Node>
    void writeLogNode(Node& node, TUint32 a);
    template <typename Node>
    void writePairNode(TUint32 a, TUint32 b);
    void clearNodes();

    CAppsFileWriter mWriter;
    TInt64 mStartMicros = 0;
    HeaderNode mHeader;
    Vec<LogNode*> mNodes;
};

}  // namespace Trace
