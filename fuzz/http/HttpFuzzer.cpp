// Reads arbitrary bytes as header text and as form fields, as an application
// could hand them to the HTTP extension. Header text must be taken or refused
// with a Range error, and what is taken must read back the same from its own
// text. A multipart body must hold every field's data and a boundary that
// occurs in none of them; a url-encoded one only letters, digits and escapes.
// Read as a response, the bytes must give the same status, body and ending
// however they are split.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>

#include "ErrorHandling.h"
#include "HttpDll.h"
#include "HttpObjects.h"
#include "HttpResponseParser.h"
#include "NativeArguments.h"
#include "VirtualMachine.h"

namespace {

class FuzzMachine : public VirtualMachine {
public:
    void nativeCall(TInt32, TInt32) override { ErrorHandling::throwError(ErrorHandling::VM); }
    void extensionNativeCall(TInt32, TInt32) override { ErrorHandling::throwError(ErrorHandling::VM); }
};

void check(bool condition) {
    if (!condition) std::abort();
}

OString textOf(const uint8_t* data, size_t size) {
    OString text;
    for (size_t i = 0; i < size; ++i) text.append(TUint16(data[i]));
    return text;
}

void headers(const OString& text) {
    HttpRequest request(0);
    try {
        request.setFromText(text);
    } catch (const ErrorHandlingException&) {
        check(ErrorHandling::errorCode() == ErrorHandling::Range);
        ErrorHandling::clear();
        return;
    }
    const OString written = request.text();
    HttpRequest again(0);
    again.setFromText(written);
    check(again.text() == written);
}

// Fields from the lines of the input: "name=value", a third of them with a
// content type so that the form is multipart.
void form(VMHeap& heap, const uint8_t* data, size_t size, bool multipart) {
    HttpForm f(heap);
    f.kind = 2;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != '\n') continue;
        const OString line = textOf(data + start, i - start);
        const TInt32 equals = line.find(TUint16('='), 0, line.length() - 1);
        const OString name = equals < 0 ? line : textOf(data + start, size_t(equals));
        const OString value = equals < 0 ? OString() : textOf(data + start + equals + 1, i - start - equals - 1);
        f.setText(name, value, multipart && (start % 3 == 0) ? OString("text/plain") : OString(), OString());
        start = i + 1;
    }
    check(f.buildBody());
    const QByteArray& body = f.body();
    if (!f.isMultipart()) {
        for (const char c : body) {
            const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            check(plain || c == '+' || c == '%' || c == '=' || c == '&');
        }
        return;
    }
    if (f.fields().empty()) return;
    const QByteArray& boundary = f.boundary();
    check(boundary.size() == HttpForm::kBoundaryLength);
    check(body.endsWith("--" + boundary + "--"));
    for (const HttpForm::Field& field : f.fields()) {
        const QByteArray value = lowBytes(field.text);
        check(!value.contains(boundary));
        check(body.contains("\r\n\r\n" + value + "\r\n--" + boundary));
    }
}

struct ParsedResponse {
    bool done;
    bool failed;
    int status;
    QByteArray body;
};

// Reads the input as a response, `piece` bytes at a time with a body room of
// `room`, and ends the connection.
ParsedResponse parseResponse(const uint8_t* data, size_t size, size_t piece, int room) {
    HttpResponseParser parser;
    QByteArray body;
    auto drain = [&] {
        for (;;) {
            const bool used = parser.parse(room);
            const QByteArray taken = parser.takeBody();
            check(taken.size() <= room);
            body += taken;
            if (!used && taken.isEmpty()) return;
        }
    };
    for (size_t i = 0; i < size; i += piece) {
        parser.feed(QByteArray(reinterpret_cast<const char*>(data + i), int(std::min(piece, size - i))));
        drain();
    }
    parser.connectionEnded(true);
    drain();
    check(parser.done() != parser.failed());
    return {parser.done(), parser.failed(), parser.statusCode(), body};
}

// How the bytes are split and how much body one step may bring never
// changes what the response is.
void response(const uint8_t* data, size_t size) {
    const ParsedResponse whole = parseResponse(data, size, size + 1, 1 << 20);
    const ParsedResponse split = parseResponse(data, size, 1 + size % 7, 1 + int(size % 5));
    check(whole.done == split.done && whole.failed == split.failed && whole.status == split.status &&
          whole.body == split.body);
    check(whole.body.size() <= int(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzMachine* vm = new FuzzMachine;
    const OString text = textOf(data, size);
    headers(text);
    form(vm->heap(), data, size, false);
    form(vm->heap(), data, size, true);
    response(data, size);
    return 0;
}
