#pragma once
// HttpResponseParser: reads one HTTP/1.1 response from the bytes a connection
// receives: the status line, the headers and the body, whether it is framed
// by Content-Length, by chunks or by the end of the connection. It knows
// exactly when a body is complete, so a body cut short (the connection ends
// before the last chunk or before Content-Length bytes) is an error, never a
// finished response. Informational (1xx) responses are skipped.
//
// The body is decoded into a buffer the caller empties; `parse` stops
// decoding when the buffer holds `room` bytes, so the caller bounds what one
// step brings and what the parser holds.
#include <QByteArray>
#include <QList>
#include <QPair>

class HttpResponseParser {
public:
    // Longest status line, header section or trailer section taken.
    static constexpr int kMaxHeadSize = 64 * 1024;

    void feed(const QByteArray& bytes) { mInput.append(bytes); }
    // Input bytes not parsed yet.
    int buffered() const { return mInput.size() - mPosition; }
    // Parses what it can; true when it used any input.
    bool parse(int room);
    // No more input comes. When the connection ended cleanly a body that
    // runs to its end is complete; any other unfinished response is an
    // error, judged once the input already fed is parsed.
    void connectionEnded(bool cleanly) {
        mEnded = true;
        mCleanEnd = cleanly;
    }

    bool headComplete() const { return mPhase > Headers && mPhase != Failed; }
    bool done() const { return mPhase == Done; }
    bool failed() const { return mPhase == Failed; }

    int statusCode() const { return mStatusCode; }
    const QByteArray& reasonPhrase() const { return mReasonPhrase; }
    // In order of arrival; repeated names are joined into one header.
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return mHeaders; }
    QByteArray header(const QByteArray& name) const;

    int bodyAvailable() const { return mBody.size(); }
    QByteArray takeBody();

private:
    enum Phase { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done, Failed };
    enum class Framing { None, Length, Chunked, UntilClose };

    // The next line without its line end; false when it has not all arrived
    // (a line longer than the head may be fails the response).
    bool line(QByteArray& out);
    bool statusLine(const QByteArray& text);
    bool headerLine(const QByteArray& text);
    // Chooses how the body is framed once the headers are in.
    bool startBody();
    // Moves up to `room` decoded bytes into the body from the input.
    void takeData(int room);
    void fail() { mPhase = Failed; }
    void compact();

    bool mEnded = false;
    bool mCleanEnd = false;
    Phase mPhase = StatusLine;
    Framing mFraming = Framing::None;
    QByteArray mInput;
    int mPosition = 0;
    int mHeadSize = 0;
    qint64 mLeft = 0;  // of the body (Length) or of the chunk (ChunkData)
    int mStatusCode = 0;
    QByteArray mReasonPhrase;
    QList<QPair<QByteArray, QByteArray>> mHeaders;
    QByteArray mBody;
};
