/*
 * Turns the bytes fed from a connection into one HTTP response with a phase machine. parse loops
 * over the buffered input, reading CR/LF lines for the status line, headers, chunk sizes, chunk
 * ends and trailers, and copying raw bytes into the body in the Body and ChunkData phases.
 * startBody picks the framing once the blank line after the headers arrives, and takeData counts
 * mLeft down under that framing. mPosition marks how much of mInput is consumed, and compact drops
 * consumed bytes after each parse. The caller's room caps the body held at once, so parse must run
 * again after takeBody.
 */
#include "HttpResponseParser.h"

#include <algorithm>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A non-negative decimal number of at most 18 digits, or -1.
qint64 decimal(const QByteArray& text) {
    if (text.isEmpty() || text.size() > 18) return -1;
    qint64 value = 0;
    for (char c : text) {
        if (!isDigit(c)) return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A hexadecimal chunk size of at most 15 digits, or -1.
qint64 hexadecimal(const QByteArray& text) {
    if (text.isEmpty() || text.size() > 15) return -1;
    qint64 value = 0;
    for (char c : text) {
        int digit;
        if (isDigit(c)) digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return -1;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

// A linear, case-insensitive search. headerLine merges repeated names, so the first match is the
// only one. An absent header and one with an empty value both give an empty array.
QByteArray HttpResponseParser::header(const QByteArray& name) const {
    for (const auto& h : mHeaders)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return QByteArray();
}

// Swaps rather than copies, leaving mBody empty so the next parse has its full room again.
QByteArray HttpResponseParser::takeBody() {
    QByteArray body;
    body.swap(mBody);
    return body;
}

// Takes a line only when it has arrived whole, searching from mPosition. A line longer than
// kMaxHeadSize fails at once when its end has arrived. When no end has come yet, it fails only
// once more than kMaxHeadSize bytes wait unread; otherwise it waits for more input. A bare LF also
// ends a line, and a CR before it is dropped.
bool HttpResponseParser::line(QByteArray& out) {
    const int end = mInput.indexOf('\n', mPosition);
    if (end < 0 || end - mPosition > kMaxHeadSize) {
        if (end >= 0 || buffered() > kMaxHeadSize) fail();
        return false;
    }
    int length = end - mPosition;
    if (length > 0 && mInput[end - 1] == '\r') --length;
    out = mInput.mid(mPosition, length);
    mPosition = end + 1;
    return true;
}

// Checks the fixed layout by position. In "HTTP/1.1 200 OK" the code is at 9 to 11 and the reason
// starts at 13, so a line of exactly 12 characters gives an empty reason. The version digits are
// checked but not kept.
bool HttpResponseParser::statusLine(const QByteArray& text) {
    // "HTTP/" digit "." digit SP three digits [SP reason]
    if (text.size() < 12 || !text.startsWith("HTTP/") || !isDigit(text[5]) || text[6] != '.' || !isDigit(text[7]) ||
        text[8] != ' ')
        return false;
    if (!isDigit(text[9]) || !isDigit(text[10]) || !isDigit(text[11])) return false;
    if (text.size() > 12 && text[12] != ' ') return false;
    mStatusCode = int(decimal(text.mid(9, 3)));
    mReasonPhrase = text.mid(13);
    return true;
}

// Callers never pass empty text, so text[0] is in range. Folded lines and repeated names both
// extend an existing entry: a second "Set-Cookie: b" after "a" makes "a, b", matched
// case-insensitively and keeping the first spelling. A name must be non-empty and hold no space or
// tab.
bool HttpResponseParser::headerLine(const QByteArray& text) {
    if (text[0] == ' ' || text[0] == '\t') {
        // A folded line continues the value of the header before it.
        if (mHeaders.isEmpty()) return false;
        mHeaders.last().second += ' ' + text.trimmed();
        return true;
    }
    const int colon = text.indexOf(':');
    if (colon <= 0) return false;
    const QByteArray name = text.left(colon);
    if (name.contains(' ') || name.contains('\t')) return false;
    const QByteArray value = text.mid(colon + 1).trimmed();
    for (auto& h : mHeaders) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second += ", " + value;
            return true;
        }
    }
    mHeaders.append(qMakePair(name, value));
    return true;
}

// Runs when the blank line ends the head. A 1xx response resets everything the head set, so the
// next status line starts fresh. 204 and 304 carry no body. Otherwise Transfer-Encoding wins over
// Content-Length, and with neither the body runs to the connection's end.
bool HttpResponseParser::startBody() {
    if (mStatusCode < 200) {
        // An interim response: the real one follows. Switching protocols is
        // never asked for.
        if (mStatusCode == 101) return false;
        mHeaders.clear();
        mReasonPhrase.clear();
        mStatusCode = 0;
        mHeadSize = 0;
        mPhase = StatusLine;
        return true;
    }
    if (mStatusCode == 204 || mStatusCode == 304) {
        mPhase = Done;
        return true;
    }
    const QByteArray coding = header("Transfer-Encoding");
    if (!coding.isEmpty()) {
        // Chunked when it is the last coding; any other coding runs until
        // the connection ends. A length beside it does not count.
        const QByteArray last = coding.mid(coding.lastIndexOf(',') + 1).trimmed();
        mFraming = last.compare("chunked", Qt::CaseInsensitive) == 0 ? Framing::Chunked : Framing::UntilClose;
        mPhase = mFraming == Framing::Chunked ? ChunkSize : Body;
        return true;
    }
    const QByteArray lengths = header("Content-Length");
    if (lengths.isEmpty()) {
        mFraming = Framing::UntilClose;
        mPhase = Body;
        return true;
    }
    // Repeated lengths must agree.
    qint64 length = -1;
    // A merged "10, 10" yields 10; "10, 12", an empty part or a non-number fails the response. A
    // length of 0 finishes at once.
    for (const QByteArray& part : lengths.split(',')) {
        const qint64 value = decimal(part.trimmed());
        if (value < 0 || (length >= 0 && value != length)) return false;
        length = value;
    }
    mFraming = Framing::Length;
    mLeft = length;
    mPhase = length == 0 ? Done : Body;
    return true;
}

// Copies no more than what fits below room, what is buffered and, for Length and chunked framing,
// what is left of the body or chunk. With room 100, 30 bytes held, 500 buffered and mLeft 50:
// min(70, 500) = 70, then min(70, 50) = 50. After that copy mLeft is 0, and a used-up chunk moves
// on to ChunkEnd, where its CRLF must follow.
void HttpResponseParser::takeData(int room) {
    qint64 n = std::min<qint64>(room - mBody.size(), buffered());
    if (mFraming != Framing::UntilClose) n = std::min(n, mLeft);
    if (n <= 0) return;
    mBody.append(mInput.constData() + mPosition, int(n));
    mPosition += int(n);
    if (mFraming == Framing::UntilClose) return;
    mLeft -= n;
    if (mLeft == 0) mPhase = mFraming == Framing::Chunked ? ChunkEnd : Done;
}

// Steps through phases until a step needs more input, the body reaches room, or the response ends
// or fails; a step that only changes phase loops again at once. The result tells progress from
// waiting.
bool HttpResponseParser::parse(int room) {
    const int start = mPosition;
    bool going = true;
    bool full = false;
    while (going) {
        QByteArray text;
        switch (mPhase) {
            case StatusLine:
                if (!(going = line(text))) break;
                if (!statusLine(text)) fail();
                else mPhase = Headers;
                break;
            case Headers:
            case Trailers:
                if (!(going = line(text))) break;
                // Counts each line with a two-byte line end, so the header section is capped at
                // kMaxHeadSize; the trailer section gets the same cap after its count is reset.
                mHeadSize += text.size() + 2;
                if (mHeadSize > kMaxHeadSize) fail();
                else if (text.isEmpty() && mPhase == Trailers) mPhase = Done;
                else if (mPhase == Trailers) continue;
                else if (!(text.isEmpty() ? startBody() : headerLine(text))) fail();
                break;
            case Body:
            case ChunkData:
                // A full body buffer stops the loop without consuming input. full also keeps a
                // connection end from judging the response until the caller has taken the body.
                full = mBody.size() >= room;
                going = !full && buffered() > 0;
                if (going) takeData(room);
                break;
            case ChunkSize: {
                if (!(going = line(text))) break;
                const int extension = text.indexOf(';');
                // Chunk extensions after ';' are ignored, so "1A;x=y" gives 26.
                const qint64 size = hexadecimal((extension < 0 ? text : text.left(extension)).trimmed());
                if (size < 0) {
                    fail();
                } else if (size == 0) {
                    // The trailer section gets its own size budget; its lines are read and
                    // dropped.
                    mHeadSize = 0;
                    mPhase = Trailers;
                } else {
                    mLeft = size;
                    mPhase = ChunkData;
                }
                break;
            }
            case ChunkEnd:
                if (!(going = line(text))) break;
                // The line right after chunk data must be empty: it is the CRLF that closes the
                // chunk.
                if (!text.isEmpty()) fail();
                else mPhase = ChunkSize;
                break;
            case Done:
            case Failed:
                going = false;
                break;
        }
    }
    const bool used = mPosition != start;
    // A connection end is judged only after all fed input is parsed, and only when the loop was
    // not stopped by a full buffer.
    if (mEnded && !full && mPhase != Done && mPhase != Failed) {
        // Nothing more comes: only a body that runs to the end is complete.
        mPhase = mPhase == Body && mFraming == Framing::UntilClose && mCleanEnd && buffered() == 0 ? Done : Failed;
    }
    compact();
    return used;
}

// Empties the buffer when all input is consumed. Otherwise it shifts out consumed bytes only once
// more than kMaxHeadSize of them have piled up, so a large read is not shifted on every small
// step.
void HttpResponseParser::compact() {
    if (mPosition == mInput.size()) {
        mInput.clear();
        mPosition = 0;
    } else if (mPosition > kMaxHeadSize) {
        mInput.remove(0, mPosition);
        mPosition = 0;
    }
}
