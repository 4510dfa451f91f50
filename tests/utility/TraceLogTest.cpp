/*
 * Tests the trace log's writer and reader against each other and against hand-built bytes. Files
 * are written into the fixture's directory, and readBack feeds them through the reader and returns
 * its error text. Hand-built files start with a header made by the writer and then append nodes
 * built with Bytes, so each case can put one wrong byte, length or type at a known offset. Error
 * texts carry the reader's byte position, which the cases derive from the 78-byte header and the 5
 * bytes of type and length before each payload.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <string>

#include "../io/FileFixture.h"
#include "ErrorAssertions.h"
#include "tracelog.h"

namespace {

using Trace::TraceLog;

// Raw node bytes, built by hand so that the reader is checked against the
// format rather than against the writer.
struct Bytes {
    QByteArray data;
    // Keeps only the low 8 bits of v, so u32 and u64 can pass shifted values without masking them.
    Bytes& u8(int v) {
        data += char(v);
        return *this;
    }
    // Most significant byte first: u32(0x01020304) appends 01 02 03 04.
    Bytes& u32(TUint32 v) { return u8(v >> 24).u8(v >> 16).u8(v >> 8).u8(v); }
    Bytes& u64(TUint64 v) { return u32(TUint32(v >> 32)).u32(TUint32(v)); }
    // A node is one type byte and a 32-bit payload length that leaves out these 5 bytes. A
    // negative length is stored as its two's complement, so -1 gives ff ff ff ff.
    Bytes& node(int type, TInt32 length) { return u8(type).u32(TUint32(length)); }
};

class TraceLogTest : public FileFixture {
protected:
    // A header written by the writer, as the start of hand-built files.
    QByteArray header() {
        TraceLog log;
        log.create(path("header-only"));
        // The file is read while log is still alive, so create must have put the header on disk by
        // the time it returns.
        return readFile("header-only");
    }

    // Reads `contents` as a trace file; returns the error text ("" on success).
    std::string readBack(const QByteArray& contents, TraceLog& log, TInt32 readAll = 1) {
        writeFile("trace", contents);
        CAppsFileReader reader;
        EXPECT_TRUE(reader.open(path("trace")));
        CAppsString error;
        bool ok = log.read(reader, &error, readAll);
        // Return value and error text must agree: a success with a message, or a failure without
        // one, fails the test.
        EXPECT_EQ(ok, error.isEmpty());
        return error.toUtf8String();
    }
};

TEST_F(TraceLogTest, HeaderOfTheProducerNameIs78Bytes) {
    QDateTime before = QDateTime::currentDateTime();
    QByteArray file = header();
    ASSERT_EQ(file.size(), 78);
    Bytes expected;
    // A type 5 header with a 73-byte payload: version 1, revision 0, then the producer name as a
    // type 1 string node of 42 bytes, which is 21 UTF-16 code units.
    expected.node(5, 73).u8(1).u8(0).node(1, 42);
    // Each character becomes a big-endian 16-bit unit whose high byte is zero.
    for (char c : std::string("Keltu Studio Emulator")) expected.u8(0).u8(c);
    // The bytes compared here are 5 + 2 + 47 + 4 + 12 = 70. The type 3 node's 7 bytes are checked
    // only through the read-back fields below, and the last 8 bytes are checked from the end.
    expected.u32(0).node(3, 7);
    EXPECT_EQ(file.left(expected.data.size()), expected.data);
    // Stores 1000000 units per second, so node times are in microseconds.
    EXPECT_EQ(file.right(8), Bytes().u64(1000000).data);

    TraceLog log;
    ASSERT_EQ(readBack(file, log), "");
    const TraceLog::HeaderNode& h = log.header();
    EXPECT_EQ(h.version, 1);
    EXPECT_EQ(h.revision, 0);
    EXPECT_EQ(h.producer.text, CAppsString("Keltu Studio Emulator"));
    EXPECT_EQ(h.unitsPerSecond, 1000000u);
    // The creation time is kept to the second, so it is rebuilt here and allowed 2 seconds of
    // slack around the test's own clock readings.
    QDateTime created(QDate(h.created.year, h.created.month, h.created.day),
                      QTime(h.created.hour, h.created.minute, h.created.second));
    EXPECT_GE(created.secsTo(before), -2);
    EXPECT_LE(created.secsTo(QDateTime::currentDateTime()), 2);
    EXPECT_EQ(log.nodes().size(), 0);
}

TEST_F(TraceLogTest, EveryNodeTypeRoundTrips) {
    const TUint16 units[] = {'h', 0xe9, 0x4e2d};
    const CAppsString text(units, 3);
    Vec<signed char> data;
    for (int i = 0; i < 5; ++i) data.append(static_cast<signed char>(i - 2));
    {
        TraceLog log;
        // The sub/dir directories do not exist beforehand and are made by create.
        log.create(path("sub/dir/run.trace"));
        log.writeBinary(1, 2, 0x0102030405060708ull, text, data, 3, 0xffffffffu);
        log.writeMethodCall(10, 11);
        log.writeMethodReturn(12);
        log.writeGarbageCollection(13, 14, 0xfedcba9876543210ull);
        log.writeStopTrace(15);
        log.writeStartTrace(16, 17);
        log.writeMessage(18, text);
        log.writeExceptionThrown(19, 20, 21);
        log.writeExceptionCaught(22, 23);
    }
    // Payload lengths: 42 + 2 * 3 + 5, 16, 12, 24, 12, 16, 17 + 2 * 3, 20, 16; 5 bytes of type and length each.
    EXPECT_EQ(readFile("sub/dir/run.trace").size(), 78 + (53 + 16 + 12 + 24 + 12 + 16 + 23 + 20 + 16) + 9 * 5);

    TraceLog log;
    ASSERT_EQ(readBack(readFile("sub/dir/run.trace"), log), "");
    const Vec<TraceLog::LogNode*>& nodes = log.nodes();
    ASSERT_EQ(nodes.size(), 9);
    for (TInt32 i = 0; i < nodes.size(); ++i) {
        // Type codes follow the order of the writes, from 101 for binary to 109 for exception
        // caught.
        EXPECT_EQ(nodes[i]->typeCode(), 101 + i);
        if (i > 0) {
            // Node times never decrease from one node to the next.
            EXPECT_GE(nodes[i]->time, nodes[i - 1]->time);
        }
    }
    EXPECT_LT(nodes[8]->time, 60u * 1000000u);  // microseconds since creation

    auto& binary = dynamic_cast<TraceLog::BinaryNode&>(*nodes[0]);
    EXPECT_EQ(binary.a, 1u);
    EXPECT_EQ(binary.b, 2u);
    EXPECT_EQ(binary.c, 0x0102030405060708ull);
    EXPECT_EQ(binary.text.text, text);
    ASSERT_EQ(binary.data.bytes.size(), 5);
    // Signed bytes keep their sign: data was filled with i - 2, so the first byte is -2.
    EXPECT_EQ(binary.data.bytes[0], -2);
    EXPECT_EQ(binary.d, 3u);
    EXPECT_EQ(binary.e, 0xffffffffu);
    auto& call = dynamic_cast<TraceLog::MethodCallNode&>(*nodes[1]);
    EXPECT_EQ(call.a, 10u);
    EXPECT_EQ(call.b, 11u);
    // a is read through the base node pointer, with no cast.
    EXPECT_EQ(nodes[2]->a, 12u);
    auto& gc = dynamic_cast<TraceLog::GarbageCollectionNode&>(*nodes[3]);
    EXPECT_EQ(gc.a, 13u);
    EXPECT_EQ(gc.b, 14u);
    EXPECT_EQ(gc.c, 0xfedcba9876543210ull);
    EXPECT_EQ(nodes[4]->a, 15u);
    EXPECT_EQ(dynamic_cast<TraceLog::StartTraceNode&>(*nodes[5]).b, 17u);
    auto& message = dynamic_cast<TraceLog::MessageNode&>(*nodes[6]);
    EXPECT_EQ(message.a, 18u);
    EXPECT_EQ(message.message.text, text);
    auto& thrown = dynamic_cast<TraceLog::ExceptionThrownNode&>(*nodes[7]);
    EXPECT_EQ(thrown.a, 19u);
    EXPECT_EQ(thrown.b, 20u);
    EXPECT_EQ(thrown.c, 21u);
    EXPECT_EQ(dynamic_cast<TraceLog::ExceptionCaughtNode&>(*nodes[8]).b, 23u);

    TraceLog headerOnly;
    // With readAll 0 only the header is read, even though the file holds nine nodes.
    ASSERT_EQ(readBack(readFile("sub/dir/run.trace"), headerOnly, 0), "");
    EXPECT_EQ(headerOnly.nodes().size(), 0);
}

TEST_F(TraceLogTest, ALongerNodeIsSkippedToItsEnd) {
    QByteArray file = header();
    // A method call's payload is 16 bytes (u64 time, a, b). With a length of 20 the reader has to
    // skip the 4 extra bytes, or the next node would start in the wrong place.
    file += Bytes().node(102, 20).u64(5).u32(6).u32(7).u32(0xdeadbeef).data;  // four bytes more than a method call
    file += Bytes().node(103, 12).u64(8).u32(9).data;
    // A message payload of 8 + 4 + (5 + 3) = 20 bytes. A 3-byte string holds one whole 16-bit
    // unit, and the odd trailing byte is dropped, which gives "A".
    file += Bytes().node(107, 20).u64(1).u32(2).node(1, 3).u8(0).u8('A').u8(0xff).data;  // odd string length
    TraceLog log;
    ASSERT_EQ(readBack(file, log), "");
    ASSERT_EQ(log.nodes().size(), 3);
    // b is 7, not the extra word, so the fields are read in order and the excess is ignored.
    EXPECT_EQ(dynamic_cast<TraceLog::MethodCallNode&>(*log.nodes()[0]).b, 7u);
    EXPECT_EQ(log.nodes()[1]->time, 8u);
    EXPECT_EQ(log.nodes()[1]->a, 9u);
    EXPECT_EQ(dynamic_cast<TraceLog::MessageNode&>(*log.nodes()[2]).message.text, CAppsString("A"));
}

// Each bad file, and the error text: the reader's position, then the reason.
TEST_F(TraceLogTest, ReadErrorsNameThePositionAndTheReason) {
    const QByteArray head = header();
    struct Case {
        const char* what;
        QByteArray contents;
        std::string error;
    };
    // The header ends at 78, so a failure right after a node's type byte reports 79, and its
    // length ends at 83. The cut header fails at 5 because 73 exceeds the 35 bytes left of 40. In
    // "length past the end" only 12 bytes follow, so 13 is refused at 83. A type 104 payload needs
    // 24 bytes, so 12 run out at 83 + 12 = 95. The nested node's type byte sits at 83 + 8 + 4 =
    // 95, giving 96.
    const Case cases[] = {
        {"empty file", QByteArray(), "Error while reading location: 0unexpected end of file"},
        {"cut header", head.left(40), "Error while reading location: 5invalid length: 73"},
        {"wrong header type", Bytes().node(7, 0).data,
         "Error while reading location: 1invalid type (expecting type: 5) 7"},
        {"unknown node type", head + Bytes().node(7, 0).data, "Error while reading location: 79Invalid type: 7"},
        {"header type after the header", head + head, "Error while reading location: 79Invalid type: 5"},
        {"shorter node", head + Bytes().node(102, 12).u64(1).u32(2).u32(3).data,
         "Error while reading location: 99read: length exceeded"},
        {"length -1", head + Bytes().node(103, -1).data, "Error while reading location: 83invalid length: -1"},
        {"length past the end", head + Bytes().node(103, 13).u64(1).u32(2).data,
         "Error while reading location: 83invalid length: 13"},
        {"cut length", head + Bytes().u8(103).u8(0).data, "Error while reading location: 80unexpected end of file"},
        {"payload shorter than its fields", head + Bytes().node(104, 12).u64(1).u32(2).data,
         "Error while reading location: 95unexpected end of file"},
        {"nested node of the wrong type", head + Bytes().node(107, 17).u64(1).u32(2).node(4, 0).data,
         "Error while reading location: 96invalid type (expecting type: 1) 4"},
    };
    // In "shorter node" the file has enough bytes. The error comes from the declared length of 12
    // being shorter than the 16 bytes a method call reads, not from the end of the file.
    for (const Case& c : cases) {
        TraceLog log;
        // Each case gets a fresh log, so nodes read in one case cannot show up in the next.
        EXPECT_EQ(readBack(c.contents, log), c.error) << c.what;
    }
}

TEST_F(TraceLogTest, NodesBeforeAFaultAreKept) {
    // The header, then a type 105 node of 5 + 12 bytes ending at 95, then an unknown type 9 whose
    // type byte ends at 96.
    QByteArray file = header() + Bytes().node(105, 12).u64(1).u32(2).data + Bytes().node(9, 0).data;
    TraceLog log;
    EXPECT_EQ(readBack(file, log), "Error while reading location: 96Invalid type: 9");
    // The node read before the fault stays in the log even though read returns false.
    ASSERT_EQ(log.nodes().size(), 1);
    EXPECT_EQ(log.nodes()[0]->typeCode(), 105);
}

TEST_F(TraceLogTest, ReaderThatIsNotOpen) {
    CAppsFileReader reader;
    TraceLog log;
    CAppsString error;
    // A reader that never opened a file fails at position 0.
    EXPECT_FALSE(log.read(reader, &error, 1));
    EXPECT_EQ(error.toUtf8String(), "Error while reading location: 0File is not open");
    // A null error pointer is accepted, and the failure is still returned.
    EXPECT_FALSE(log.read(reader, nullptr, 1));
}

TEST_F(TraceLogTest, WriteFailuresThrowIOErrors) {
    // blocker is a plain file, so no directory of that name can be made and create fails.
    writeFile("blocker", "x");
    TraceLog blocked;
    EXPECT_RUNTIME_ERROR(blocked.create(path("blocker/run.trace")), ErrorHandling::IO);
    // Writing to a log whose create failed also throws an IO error.
    EXPECT_RUNTIME_ERROR(blocked.writeMethodReturn(1), ErrorHandling::IO);

    TraceLog full;
    // /dev/full refuses every write for lack of space, so create throws when it cannot write the
    // header.
    EXPECT_RUNTIME_ERROR(full.create(CAppsString("/dev/full")), ErrorHandling::IO);
}

}  // namespace
