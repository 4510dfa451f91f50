#pragma once
// The HTTP objects that live in the VM heap and reach the application as
// object references: headers, requests, responses and forms. A request holds
// its observer and its form, a response its request and a form the stream
// holders of its stream fields; each reports them to the collector.
#include <QByteArray>
#include <QString>
#include <vector>

#include "GCObject.h"
#include "OString.h"
#include "Types.h"

class VMHeap;

// One header: a name and a value.
class HttpHeader final : public GCObject {
public:
    HttpHeader() = default;
    HttpHeader(const OString& name, const OString& value) : name(name), value(value) {}
    OString name;
    OString value;
};

// The headers of a request or a response, in order. Names are compared
// ignoring case.
class HttpTransactionBase : public GCObject {
public:
    struct Header {
        OString name;
        OString value;
    };

    const std::vector<Header>& headers() const { return mHeaders; }
    // The index of the first header of that name, or -1.
    TInt32 indexOf(const OString& name) const;
    // The value of the first header of that name, or empty.
    OString value(const OString& name) const;
    // Replaces the name and value of the header of that name, or appends the
    // pair; an empty name is ignored.
    void set(const OString& name, const OString& value);
    // Removes the first header of that name.
    void remove(const OString& name);
    void clearHeaders() { mHeaders.clear(); }
    // "name: value\r\n" for every header.
    OString text() const;
    // Replaces every header by those of "name: value\r\n" lines; text after
    // the last line end is ignored. A line whose first ": " lies past its
    // line end throws Range and leaves the headers as they were.
    void setFromText(const OString& text);

    TInt32 outsideHeapSize() const override;

private:
    std::vector<Header> mHeaders;
};

class HttpRequest final : public HttpTransactionBase {
public:
    static constexpr TInt32 kDefaultTimeout = 30000;
    static constexpr TInt32 kDefaultReadBufferSize = 4096;
    static constexpr TUint16 kDefaultPort = 80;

    explicit HttpRequest(TInt32 observerReference) : observer(observerReference) {}

    // Stores the URL with every blank written as "%20".
    void setUrl(const OString& text);
    // Sets the body, which removes any form.
    void setBody(const QByteArray& bytes) {
        body = bytes;
        form = 0;
    }
    // Attaches a form (the body is emptied); the form's kind becomes 1 for
    // kind 1 and 2 for anything else.
    void setForm(VMHeap& heap, TInt32 formReference, TInt32 kind);

    void markChildren(Vec<TInt32>& markStack) override;
    TInt32 outsideHeapSize() const override;

    TInt32 observer;
    TInt32 timeout = kDefaultTimeout;
    TInt32 readBufferSize = kDefaultReadBufferSize;
    TUint16 port = kDefaultPort;
    OString url;
    QByteArray body;
    TInt32 form = 0;  // an HttpForm, or 0
};

// Response states as the observer sees them.
enum HttpResponseState : TInt32 {
    ResponseHeadersReceived = 1,
    ResponseDataReceived = 2,
    ResponseFinished = 3,
    ResponseTimedOut = 4,
    ResponseNetworkError = 5,
};

class HttpResponse final : public HttpTransactionBase {
public:
    explicit HttpResponse(TInt32 requestReference) : request(requestReference) {}

    void markChildren(Vec<TInt32>& markStack) override { markStack.append(request); }
    TInt32 outsideHeapSize() const override;

    TInt32 statusCode = 0;
    OString reasonPhrase;
    TInt32 state = 0;
    QByteArray body;
    TInt32 request;
};

// A form: text fields and stream fields, sent url-encoded or as
// multipart/form-data (when any field has a file name or a content type).
class HttpForm final : public GCObject {
public:
    static constexpr TInt32 kBoundaryLength = 40;

    struct Field {
        OString name;
        OString text;
        TInt32 stream = 0;  // a stream holder, 0 for a text field
        OString fileName;
        OString contentType;
    };

    explicit HttpForm(VMHeap& heap) : mHeap(heap) {}

    const std::vector<Field>& fields() const { return mFields; }
    // The field of that name, or null.
    const Field* field(const OString& name) const;
    // Sets a text or stream field: an existing field of that name is changed
    // in place, another is appended; an empty name does nothing.
    void setText(const OString& name, const OString& value, const OString& contentType, const OString& fileName);
    void setStream(const OString& name, TInt32 streamHolder, const OString& contentType, const OString& fileName);
    void remove(const OString& name);

    bool isMultipart() const;
    // The fields as name=value pairs joined by "&", each part url-encoded.
    // False when a stream field cannot be read.
    bool urlEncoded(QByteArray& out) const;
    // Builds the body to send (kind 2 only); a form whose fields have not
    // changed since keeps the body it has. False when a stream field cannot
    // be read.
    bool buildBody();
    const QByteArray& body() const { return mBody; }
    const QByteArray& boundary() const { return mBoundary; }

    void markChildren(Vec<TInt32>& markStack) override;
    TInt32 outsideHeapSize() const override;

    TInt32 kind = 0;

private:
    // The bytes a field contributes: a text's code units cut to 8 bits, or
    // the whole content of a stream. False when the stream cannot be read.
    bool dataOf(const Field& field, QByteArray& out) const;
    // Replaces the field of the same name, or adds it; an empty name is ignored.
    void put(const Field& field);
    void changed() {
        mBody.clear();
        mBuilt = false;
    }

    VMHeap& mHeap;
    std::vector<Field> mFields;
    QByteArray mBody;
    QByteArray mBoundary;
    bool mBuilt = false;
};

// A text's code units as bytes, each cut to its low 8 bits.
QByteArray lowBytes(const OString& text);
// Letters and digits stay, a blank becomes "+", every other unit "%xx" (its
// low 8 bits in lower-case hexadecimal).
QByteArray formEncode(const QByteArray& bytes);
QByteArray formEncode(const OString& text);
