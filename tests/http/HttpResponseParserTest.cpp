// Reading responses from the bytes a connection brings: where each body
// ends, what counts as complete when the connection ends, and what is
// refused. Every case is read whole, a byte at a time and with a body room
// of three bytes, which must all agree.
#include <gtest/gtest.h>

#include "HttpResponseParser.h"

namespace {

// None leaves the connection open so an unfinished read stays Waiting, Clean passes true to
// connectionEnded and Broken passes false.
enum class End { None, Clean, Broken };
enum class Outcome { Waiting, Done, Failed };

// Lets gtest print an Outcome by name when an EXPECT_EQ on outcomes fails.
std::ostream& operator<<(std::ostream& out, Outcome o) {
    return out << (o == Outcome::Done ? "Done" : o == Outcome::Failed ? "Failed" : "Waiting");
}

// Keeps the parser itself after the read, so a test can still ask it for headers and the reason
// phrase.
struct Read {
    Outcome outcome;
    int status;
    QByteArray body;
    HttpResponseParser parser;
};

// Feeds `input` in pieces of `piece` bytes, taking the body as it comes; the
// connection then ends as `end` says.
Read readResponse(const QByteArray& input, int piece, int room, End end) {
    Read r{Outcome::Waiting, 0, {}, {}};
    // Calls parse and takeBody in turns until a call neither used input nor gave body bytes. A
    // parser that hands out at most `room` bytes per take therefore gets called again until the
    // whole available body has come out.
    auto drain = [&] {
        for (;;) {
            const bool used = r.parser.parse(room);
            const QByteArray taken = r.parser.takeBody();
            // The body handed out by one take must fit the room that parse was given.
            EXPECT_LE(taken.size(), room);
            r.body += taken;
            if (!used && taken.isEmpty()) return;
        }
    };
    // mid clips the last piece, so a piece larger than the input feeds it all at once. With empty
    // input this loop never runs and only connectionEnded acts.
    for (int i = 0; i < input.size(); i += piece) {
        r.parser.feed(input.mid(i, piece));
        drain();
    }
    // With End::None no end is reported, which is how the Waiting cases stay incomplete.
    if (end != End::None) {
        r.parser.connectionEnded(end == End::Clean);
        drain();
    }
    // done is asked before failed, and a parser that is neither counts as Waiting.
    r.outcome = r.parser.done() ? Outcome::Done : r.parser.failed() ? Outcome::Failed : Outcome::Waiting;
    // The status is kept even on failure: "length cut short" still reports 200, while "nothing at
    // all" never reads a status line and reports 0.
    r.status = r.parser.statusCode();
    return r;
}

// A complete chunked head that cases append their chunk text to.
const QByteArray kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

TEST(HttpResponseParser, BodiesEndWhereTheirFramingSays) {
    const struct {
        const char* name;
        QByteArray input;
        End end;
        Outcome outcome;
        int status;
        QByteArray body;
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", End::None, Outcome::Done, 200, "hello"},
        {"bytes past the length", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello", End::None, Outcome::Done, 200,
         "he"},
        {"length cut short", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", End::Clean, Outcome::Failed, 200, "hel"},
        {"length still coming", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", End::None, Outcome::Waiting, 200,
         "hel"},
        {"repeated equal lengths", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\nabc", End::None,
         Outcome::Done, 200, "abc"},
        {"chunks, extension, trailer", kChunked + "5;x=y\r\nhello\r\nA\r\n0123456789\r\n0\r\nT: t\r\n\r\n", End::None,
         Outcome::Done, 200, "hello0123456789"},
        {"chunks with bare line feeds", "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n3\nabc\n0\n\n", End::None,
         Outcome::Done, 200, "abc"},
        {"chunked after another coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n1\r\nz\r\n0\r\n\r\n",
         End::None, Outcome::Done, 200, "z"},
        {"chunked beats a length", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n",
         End::None, Outcome::Done, 200, "ab"},
        {"no terminating chunk", kChunked + "5\r\nhello\r\n", End::Clean, Outcome::Failed, 200, "hello"},
        {"cut inside a chunk", kChunked + "5\r\nhello\r\n20\r\nshort", End::Clean, Outcome::Failed, 200, "helloshort"},
        {"cut inside a chunk size", kChunked + "5\r\nhello\r\n5", End::Clean, Outcome::Failed, 200, "hello"},
        {"cut inside the trailer", kChunked + "1\r\na\r\n0\r\nT: t\r\n", End::Clean, Outcome::Failed, 200, "a"},
        {"until the end, clean", "HTTP/1.0 200 OK\r\n\r\nall of it", End::Clean, Outcome::Done, 200, "all of it"},
        {"until the end, broken", "HTTP/1.0 200 OK\r\n\r\nall of it", End::Broken, Outcome::Failed, 200, "all of it"},
        {"until the end, still coming", "HTTP/1.0 200 OK\r\n\r\nsome", End::None, Outcome::Waiting, 200, "some"},
        {"no body for 204", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", End::None, Outcome::Done, 204, ""},
        {"no body for 304", "HTTP/1.1 304 Not Modified\r\n\r\n", End::None, Outcome::Done, 304, ""},
        {"interim response skipped", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Made\r\nContent-Length: 1\r\n\r\nx",
         End::None, Outcome::Done, 201, "x"},
        {"empty length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", End::None, Outcome::Done, 200, ""},
        {"no reason", "HTTP/1.1 200\r\nContent-Length: 0\r\n\r\n", End::None, Outcome::Done, 200, ""},
        {"head cut short", "HTTP/1.1 200 OK\r\nContent-Le", End::Clean, Outcome::Failed, 200, ""},
        {"nothing at all", "", End::Clean, Outcome::Failed, 0, ""},
    };
    for (const auto& c : cases) {
        // Each case is read twice: as one piece one byte larger than the input, and one byte at a
        // time, so every state boundary falls between two feeds at least once.
        for (const int piece : {c.input.size() + 1, 1}) {
            // A room of 1 << 20 never limits a body here. A room of 3 splits even "hello" across
            // two takes ("hel", then "lo"), so bodies must come out the same when handed over in
            // parts.
            for (const int room : {1 << 20, 3}) {
                SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece) + ", room " +
                             std::to_string(room));
                const Read r = readResponse(c.input, piece, room, c.end);
                EXPECT_EQ(r.outcome, c.outcome);
                EXPECT_EQ(r.status, c.status);
                EXPECT_EQ(r.body, c.body);
            }
        }
    }
}

TEST(HttpResponseParser, MalformedResponsesAreRefused) {
    // The name and the kMaxHeadSize 'a' bytes make this one line longer than the whole head may
    // be, on its own.
    const QByteArray longHeader = "X-Long: " + QByteArray(HttpResponseParser::kMaxHeadSize, 'a') + "\r\n";
    const struct {
        const char* name;
        QByteArray input;
    } cases[] = {
        {"words for a status", "HTTP/1.1 two hundred\r\n\r\n"},
        {"two-digit status", "HTTP/1.1 20 OK\r\n\r\n"},
        {"not HTTP", "ICY 200 OK\r\n\r\n"},
        {"header without a colon", "HTTP/1.1 200 OK\r\nno colon here\r\n\r\n"},
        {"blank in a header name", "HTTP/1.1 200 OK\r\nBad Name: x\r\n\r\n"},
        {"fold before any header", "HTTP/1.1 200 OK\r\n folded\r\n\r\n"},
        {"lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 5, 6\r\n\r\nhello"},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n"},
        {"length in words", "HTTP/1.1 200 OK\r\nContent-Length: five\r\n\r\n"},
        {"switching protocols", "HTTP/1.1 101 Switching Protocols\r\n\r\n"},
        {"chunk size not hexadecimal", kChunked + "zz\r\n"},
        {"chunk size too large", kChunked + "1000000000000000\r\n"},
        {"chunk longer than its size", kChunked + "5\r\nhelloXX\r\n0\r\n\r\n"},
        {"head too large", "HTTP/1.1 200 OK\r\n" + longHeader + "\r\n"},
        {"line without end too long", "HTTP/1.1 200 OK\r\n" + longHeader.left(longHeader.size() - 2)},
    };
    for (const auto& c : cases) {
        // Only the whole-input and byte-at-a-time readings are tried here, with an unlimited room.
        for (const int piece : {c.input.size() + 1, 1}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            // Refused as soon as it is seen, before the connection ends.
            EXPECT_EQ(readResponse(c.input, piece, 1 << 20, End::None).outcome, Outcome::Failed);
        }
    }
}

TEST(HttpResponseParser, HeadersKeepTheirOrderAndJoinRepeats) {
    // Four-byte pieces split the folded line and the repeated header across feeds. "  two"
    // continues X-A and joins it with one space. X-B and x-b are one header, joined with ", "
    // under the first spelling.
    const Read r = readResponse(
        "HTTP/1.1 404 Not Here\r\nX-A: one\r\n  two\r\nX-B:1\r\nx-b: 2\r\nContent-Length: 0\r\n\r\n", 4, 100, End::None);
    ASSERT_EQ(r.outcome, Outcome::Done);
    EXPECT_EQ(r.parser.reasonPhrase(), "Not Here");
    const QList<QPair<QByteArray, QByteArray>> expected{
        {"X-A", "one two"}, {"X-B", "1, 2"}, {"Content-Length", "0"}};
    EXPECT_EQ(r.parser.headers(), expected);
    // Lookup ignores case, and an absent header gives an empty value.
    EXPECT_EQ(r.parser.header("x-a"), "one two");
    EXPECT_EQ(r.parser.header("missing"), "");
}

}  // namespace
