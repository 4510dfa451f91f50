/*
 * Implements the heap objects behind HTTP requests: header lists with case-ignoring names,
 * requests and responses, and forms. It also provides the byte encoding used when sending. Text
 * reaches the wire through lowBytes, which keeps the low 8 bits of each UTF-16 unit, and
 * formEncode then percent-encodes it. An HttpForm caches its built body until any field change
 * clears the cache. Each object reports the references it holds to the collector, and its
 * outside-heap size counts two bytes per text unit.
 */
#include "HttpObjects.h"

#include <cstdlib>

#include "ErrorHandling.h"
#include "Heap.h"
#include "HeapEntry.h"
#include "StreamHolder.h"

namespace {

const OString kLineEnd("\r\n");
const OString kSeparator(": ");

bool sameName(const OString& a, const OString& b) {
    return a.compareIgnoreCase(b) == 0;
}

// Units first .. end - 1 of a text; empty when there are none.
OString part(const OString& text, TInt32 first, TInt32 end) {
    // For "Host: x\r\n", part(text, 0, 4) gives "Host" and part(text, 6, 7) gives "x".
    return first < end ? text.substring(first, end - 1) : OString();
}

TInt32 bytesOf(const OString& text) {
    // Counts two bytes per UTF-16 code unit.
    return text.length() * 2;
}

}  // namespace

QByteArray lowBytes(const OString& text) {
    QByteArray bytes(text.length(), '\0');
    const TUint16* units = text.units();
    // Units above 0xFF lose their high byte; for example, 0x263A becomes 0x3A (':').
    for (TInt32 i = 0; i < text.length(); ++i) bytes[i] = char(units[i] & 0xFF);
    return bytes;
}

QByteArray formEncode(const QByteArray& bytes) {
    static const char kHex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        // For example, "a b/" becomes "a+b%2f", since '/' is 0x2F.
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            out.append(c);
        } else if (u == ' ') {
            out.append('+');
        } else {
            out.append('%');
            out.append(kHex[u >> 4]);
            out.append(kHex[u & 0xF]);
        }
    }
    return out;
}

QByteArray formEncode(const OString& text) {
    return formEncode(lowBytes(text));
}

// ---- Headers.

TInt32 HttpTransactionBase::indexOf(const OString& name) const {
    for (size_t i = 0; i < mHeaders.size(); ++i)
        if (sameName(mHeaders[i].name, name)) return TInt32(i);
    return -1;
}

OString HttpTransactionBase::value(const OString& name) const {
    const TInt32 i = indexOf(name);
    return i < 0 ? OString() : mHeaders[size_t(i)].value;
}

void HttpTransactionBase::set(const OString& name, const OString& value) {
    // An empty name returns before any lookup, so no header with an empty name is ever stored.
    if (name.isEmpty()) return;
    const TInt32 i = indexOf(name);
    if (i < 0) {
        mHeaders.push_back(Header{name, value});
    } else {
        mHeaders[size_t(i)] = Header{name, value};
    }
}

void HttpTransactionBase::remove(const OString& name) {
    const TInt32 i = indexOf(name);
    if (i >= 0) mHeaders.erase(mHeaders.begin() + i);
}

OString HttpTransactionBase::text() const {
    OString out;
    for (const Header& h : mHeaders) {
        out.append(h.name);
        out.append(kSeparator);
        out.append(h.value);
        out.append(kLineEnd);
    }
    return out;
}

void HttpTransactionBase::setFromText(const OString& text) {
    std::vector<Header> parsed;
    TInt32 at = 0;
    // Each pass takes one line. The line's end and its first ": " are searched in the rest of the
    // text, and parsing stops when either is missing. For "Host: x\r\n", colon is 4, end is 7, and
    // the next line starts at 9.
    const TInt32 last = text.length() - 1;
    while (at <= last) {
        const TInt32 end = text.find(kLineEnd, at, last);
        const TInt32 colon = text.find(kSeparator, at, last);
        if (end < 0 || colon < 0) break;
        if (colon > end) ErrorHandling::throwError(ErrorHandling::Range, "HTTPEngine: malformed header line");
        parsed.push_back(Header{part(text, at, colon), part(text, colon + 2, end)});
        at = end + 2;
    }
    // Headers are parsed into a local vector and assigned only at the end, so a Range throw leaves
    // mHeaders untouched.
    mHeaders = std::move(parsed);
}

TInt32 HttpTransactionBase::outsideHeapSize() const {
    TInt32 total = 0;
    for (const Header& h : mHeaders) total += bytesOf(h.name) + bytesOf(h.value);
    return total;
}

// ---- Requests and responses.

void HttpRequest::setUrl(const OString& text) {
    // For example, "a b" is stored as "a%20b"; other characters are kept as given.
    url = OString::fromQString(text.toQString().replace(QLatin1Char(' '), QLatin1String("%20")));
}

void HttpRequest::setForm(VMHeap& heap, TInt32 formReference, TInt32 kind) {
    heap.object<HttpForm>(formReference, GC_CODE_NATIVE)->kind = kind == 1 ? 1 : 2;
    form = formReference;
    body.clear();
}

void HttpRequest::markChildren(Vec<TInt32>& markStack) {
    // Reports the observer and the form, so neither is collected while the request lives.
    if (observer) markStack.append(observer);
    if (form) markStack.append(form);
}

TInt32 HttpRequest::outsideHeapSize() const {
    return HttpTransactionBase::outsideHeapSize() + bytesOf(url) + body.size();
}

TInt32 HttpResponse::outsideHeapSize() const {
    return HttpTransactionBase::outsideHeapSize() + bytesOf(reasonPhrase) + body.size();
}

// ---- Forms.

const HttpForm::Field* HttpForm::field(const OString& name) const {
    for (const Field& f : mFields)
        if (f.name == name) return &f;
    return nullptr;
}

void HttpForm::setText(const OString& name, const OString& value, const OString& contentType,
                       const OString& fileName) {
    put(Field{name, value, 0, fileName, contentType});
}

void HttpForm::setStream(const OString& name, TInt32 streamHolder, const OString& contentType,
                         const OString& fileName) {
    put(Field{name, OString(), streamHolder, fileName, contentType});
}

void HttpForm::put(const Field& field) {
    if (field.name.isEmpty()) return;
    // Any accepted change, even one that replaces a field with equal contents, drops the cached
    // body. An empty name returns first and keeps the cache.
    changed();
    for (Field& existing : mFields) {
        if (existing.name == field.name) {
            existing = field;
            return;
        }
    }
    mFields.push_back(field);
}

void HttpForm::remove(const OString& name) {
    for (auto it = mFields.begin(); it != mFields.end(); ++it) {
        if (it->name == name) {
            mFields.erase(it);
            // The cache is dropped only when a field was actually removed.
            changed();
            return;
        }
    }
}

bool HttpForm::isMultipart() const {
    for (const Field& f : mFields)
        if (!f.fileName.isEmpty() || !f.contentType.isEmpty()) return true;
    return false;
}

// A stream field counts only when its holder is a file reader that is open, has a length within
// the largest heap entry, and can be rewound. A reference that is not a stream holder has its
// error cleared and returns false instead of throwing.
bool HttpForm::dataOf(const Field& f, QByteArray& out) const {
    if (!f.stream) {
        out = lowBytes(f.text);
        return true;
    }
    // The whole stream from its start, whatever has been read of it before.
    StreamHolder* holder = nullptr;
    try {
        holder = mHeap.object<StreamHolder>(f.stream, StreamHolder::kHeapType);
    } catch (const ErrorHandlingException&) {
        ErrorHandling::clear();
        return false;
    }
    if (holder->typeId() != StreamHolder::FILE_READER_TYPE_ID) return false;
    VANTEL::InputStream& stream = holder->inputStream();
    if (!stream.isOpen()) return false;
    const TInt64 length = stream.length();
    if (length < 0 || length > VMHeap::kLargestEntry || !stream.setPosition(0)) return false;
    out.resize(int(length));
    return length == 0 || stream.read(out.data(), TInt32(length));
}

bool HttpForm::urlEncoded(QByteArray& out) const {
    out.clear();
    QByteArray data;
    // For fields a = "1" and b = "x y", out becomes "a=1&b=x+y". The first unreadable stream ends
    // with false, leaving out only partly built.
    for (size_t i = 0; i < mFields.size(); ++i) {
        if (!dataOf(mFields[i], data)) return false;
        if (i > 0) out.append('&');
        out.append(formEncode(mFields[i].name));
        out.append('=');
        out.append(formEncode(data));
    }
    return true;
}

bool HttpForm::buildBody() {
    // Forms of kind 1 build nothing here, and a built body is reused until changed() clears
    // mBuilt.
    if (kind != 2 || mBuilt) return true;
    QByteArray body;
    if (!isMultipart()) {
        if (!urlEncoded(body)) return false;
    } else if (!mFields.empty()) {
        std::vector<QByteArray> data(mFields.size());
        // All field data is read before the boundary is chosen, so each candidate can be checked
        // against every field.
        for (size_t i = 0; i < mFields.size(); ++i)
            if (!dataOf(mFields[i], data[i])) return false;
        // A boundary that occurs in no field's data.
        QByteArray boundary(kBoundaryLength, 'A');
        for (bool clash = true; clash;) {
            // Forty random upper-case letters, drawn again until no field's data contains them.
            for (char& c : boundary) c = char('A' + std::rand() % 26);
            clash = false;
            for (const QByteArray& d : data) clash = clash || d.contains(boundary);
        }
        for (size_t i = 0; i < mFields.size(); ++i) {
            const Field& f = mFields[i];
            // Each part is "--boundary", a Content-Disposition line, an optional Content-Type
            // line, a blank line, then the data and a CRLF; the body ends with "--boundary--".
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + lowBytes(f.name) + "\"";
            if (!f.fileName.isEmpty()) body += "; filename=\"" + lowBytes(f.fileName) + "\"";
            body += "\r\n";
            if (!f.contentType.isEmpty()) body += "Content-Type: " + lowBytes(f.contentType) + "\r\n";
            body += "\r\n" + data[i] + "\r\n";
        }
        body += "--" + boundary + "--";
        mBoundary = boundary;
    }
    mBody = body;
    mBuilt = true;
    return true;
}

void HttpForm::markChildren(Vec<TInt32>& markStack) {
    for (const Field& f : mFields)
        if (f.stream) markStack.append(f.stream);
}

TInt32 HttpForm::outsideHeapSize() const {
    TInt32 total = mBody.size() + mBoundary.size();
    for (const Field& f : mFields)
        total += bytesOf(f.name) + bytesOf(f.text) + bytesOf(f.fileName) + bytesOf(f.contentType);
    return total;
}
