/*
 * Serves the HTTP extension's opcodes. callDllNative finds the opcode in a constant table, makes
 * this extension's shared context current through two globals for the length of the call, and runs
 * the handler with the call's arguments. Each handler reads its arguments strictly in order
 * through the next... helpers, since each read advances past one argument. It then either creates
 * or edits heap objects (headers, requests, responses, forms, clients) or returns a text, word or
 * handle. Creating a client hands it the shared context, which is how later events reach the
 * observers.
 */
#include "HttpDll.h"

#include "ClientVM.h"
#include "ErrorHandling.h"
#include "HttpClient.h"
#include "HttpObjects.h"
#include "NativeTable.h"
#include "StreamNatives.h"

namespace {

// The extension of the call being served; calls never nest.
HttpContext* gContext = nullptr;
// The owner of the current context, passed to each new client at creation; both globals are set
// and restored only by Serving in callDllNative.
std::shared_ptr<HttpContext>* gContextOwner = nullptr;

// Reads the next argument as a heap object of type T and advances past it.
template <class T>
T& nextObject(NativeArguments& args) {
    return args.object<T>(GC_CODE_NATIVE);
}
HttpRequest& nextRequest(NativeArguments& args) { return nextObject<HttpRequest>(args); }
HttpResponse& nextResponse(NativeArguments& args) { return nextObject<HttpResponse>(args); }
// Accepts a request or a response, because both derive from HttpTransactionBase; this is what lets
// one header handler serve both kinds.
HttpTransactionBase& nextTransaction(NativeArguments& args) { return nextObject<HttpTransactionBase>(args); }
HttpHeader& nextHeader(NativeArguments& args) { return nextObject<HttpHeader>(args); }
HttpForm& nextForm(NativeArguments& args) { return nextObject<HttpForm>(args); }
HttpClient& nextClient(NativeArguments& args) { return nextObject<HttpClient>(args); }

// A string argument; null counts as empty.
OString nextText(NativeArguments& args) {
    const OString* text = args.optionalString();
    return text ? *text : OString();
}
// The reference of the next object argument, checked to be a T.
template <class T>
TInt32 nextReference(NativeArguments& args) {
    const TInt32 reference = args.objectReference();
    // The looked-up pointer is discarded: the call is made only for the type check it performs
    // before the bare reference is returned.
    args.heap().object<T>(reference, GC_CODE_NATIVE);
    return reference;
}
// The holder reference of the next argument, an input stream.
TInt32 nextStreamReference(NativeArguments& args) {
    const TInt32 reference = args.objectReference();
    // As in nextReference, the results are discarded and the lookups serve only as checks.
    args.heap().object<StreamHolder>(reference, StreamHolder::kHeapType)->inputStream();
    return reference;
}
// The whole content of the next argument's stream, read from its start.
QByteArray nextStreamContent(NativeArguments& args) {
    // The stream is rewound first, so earlier reads do not shorten the body. A negative length,
    // one above the largest heap entry, a failed rewind or a short read all throw IO.
    VANTEL::InputStream& stream = StreamNatives::nextOpenStream<VANTEL::InputStream>(args);
    const TInt64 length = stream.length();
    if (length < 0 || length > VMHeap::kLargestEntry || !stream.setPosition(0))
        ErrorHandling::throwError(ErrorHandling::IO);
    QByteArray bytes(int(length), '\0');
    if (length > 0 && !stream.read(bytes.data(), TInt32(length))) ErrorHandling::throwError(ErrorHandling::IO);
    return bytes;
}
// The bytes are copied into the QByteArray, so the request keeps its own body independent of the
// heap array.
QByteArray nextBytes(NativeArguments& args) {
    const NativeArrays::ByteView view = NativeArrays::nextBytes(args);
    return QByteArray(reinterpret_cast<const char*>(view.bytes), view.count);
}

TInt32 resultText(NativeArguments& args, const OString& text) { return args.resultString(text); }
// A new pointer cell holding an object's reference.
TInt32 newHandle(VMHeap& heap, TInt32 object) {
    // A one-word pointer cell, the form every handle result takes.
    const TInt32 cell = heap.allocateWords(1, GC_CODE_POINTER_CELL);
    HeapEntry::ofReference(cell)->words()[0] = object;
    return cell;
}
// The object a reference argument designates; a null reference or an empty
// word is 0.
TInt32 designated(NativeArguments& args, TInt32 i) {
    const TInt32 reference = args[i];
    return reference ? args.load<TInt32>(i) : 0;
}

// ---- Headers.

TInt32 createHeader(NativeArguments& args, NativeForm) {
    args.checkTarget(0);
    args.skip();
    const OString name = nextText(args);
    const OString value = nextText(args);
    return args.constructInTarget<HttpHeader>(GC_CODE_NATIVE, name, value);
}

// Forms: 0 the name, 1 the value.
TInt32 setHeaderPart(NativeArguments& args, NativeForm form) {
    HttpHeader& header = nextHeader(args);
    (form == 0 ? header.name : header.value) = nextText(args);
    return args.none();
}
TInt32 headerPart(NativeArguments& args, NativeForm form) {
    HttpHeader& header = nextHeader(args);
    return resultText(args, form == 0 ? header.name : header.value);
}

// Registered under two opcodes (10 and 19), because nextTransaction accepts both responses and
// requests.
TInt32 headersText(NativeArguments& args, NativeForm) { return resultText(args, nextTransaction(args).text()); }
TInt32 headerValue(NativeArguments& args, NativeForm) {
    HttpTransactionBase& t = nextTransaction(args);
    return resultText(args, t.value(nextText(args)));
}
// A malformed line throws Range and leaves the headers unchanged.
TInt32 setHeadersFromText(NativeArguments& args, NativeForm) {
    HttpTransactionBase& t = nextTransaction(args);
    t.setFromText(nextText(args));
    return args.none();
}
// An empty name is ignored, and an existing header of the same name, compared ignoring case, is
// replaced in place.
TInt32 setHeader(NativeArguments& args, NativeForm) {
    HttpTransactionBase& t = nextTransaction(args);
    const OString name = nextText(args);
    t.set(name, nextText(args));
    return args.none();
}
// Name and value are copied, so later edits to the header object do not reach the transaction.
TInt32 addHeaderObject(NativeArguments& args, NativeForm) {
    HttpTransactionBase& t = nextTransaction(args);
    const HttpHeader& header = nextHeader(args);
    t.set(header.name, header.value);
    return args.none();
}
// Only the header object's name is used; its value is ignored, and the first header of that name
// is removed.
TInt32 removeHeader(NativeArguments& args, NativeForm) {
    HttpTransactionBase& t = nextTransaction(args);
    t.remove(nextHeader(args).name);
    return args.none();
}
TInt32 headerCount(NativeArguments& args, NativeForm) {
    return args.resultWord(TInt32(nextTransaction(args).headers().size()));
}
// An index outside 0 .. count - 1 yields 0 rather than an error. A valid index yields a new
// HttpHeader copying the pair, so editing it leaves the transaction unchanged.
TInt32 headerAt(NativeArguments& args, NativeForm) {
    const HttpTransactionBase& t = nextTransaction(args);
    const TInt32 index = args.integer();
    if (index < 0 || index >= TInt32(t.headers().size())) return args.resultWord(0);
    const HttpTransactionBase::Header& h = t.headers()[size_t(index)];
    return args.resultWord(args.heap().createObjectInCell<HttpHeader>(GC_CODE_NATIVE, h.name, h.value).cell);
}

// ---- Responses.

TInt32 statusCode(NativeArguments& args, NativeForm) { return args.resultWord(nextResponse(args).statusCode); }
TInt32 reasonPhrase(NativeArguments& args, NativeForm) { return resultText(args, nextResponse(args).reasonPhrase); }
TInt32 state(NativeArguments& args, NativeForm) { return args.resultWord(nextResponse(args).state); }
// The body is copied into a new byte array and then cleared. Each call therefore returns only the
// bytes received since the previous take, and the bytes held stay below bodyLimit.
TInt32 takeBody(NativeArguments& args, NativeForm) {
    HttpResponse& response = nextResponse(args);
    const TInt32 array = NativeArrays::newByteArray(
        args.heap(), reinterpret_cast<const TUint8*>(response.body.constData()), response.body.size());
    response.body.clear();
    return args.resultWord(array);
}
// A new cell pointing at the response's request, not a new request.
TInt32 requestOf(NativeArguments& args, NativeForm) {
    return args.resultWord(newHandle(args.heap(), nextResponse(args).request));
}

// ---- Requests.

// How a request is made: what follows the target and the observer.
enum RequestForm : TInt32 {
    Bare,         // nothing
    Plain,        // URL, read buffer size, port
    WithForm,     // URL, form, form kind, read buffer size, port
    StreamBody,   // URL, input stream, read buffer size, port
    BytesBody,    // URL, byte array, read buffer size, port
};

// Reads the arguments of `form` after the observer into a new request and
// returns its reference; `withBufferSize` tells whether they include the
// read buffer size.
TInt32 newRequest(NativeArguments& args, RequestForm form, bool withBufferSize) {
    const TInt32 observer = args.integer();
    // The collector follows the observer: it must be an object of the heap.
    if (observer) args.heap().liveEntry(observer);
    OString url;
    TInt32 formReference = 0, formKind = 0;
    QByteArray body;
    // Defaults, which are all a Bare request keeps.
    TInt32 bufferSize = HttpRequest::kDefaultReadBufferSize;
    TInt32 port = HttpRequest::kDefaultPort;
    if (form != Bare) {
        url = nextText(args);
        if (form == WithForm) {
            formReference = nextReference<HttpForm>(args);
            formKind = args.integer();
        } else if (form == StreamBody) {
            body = nextStreamContent(args);
        } else if (form == BytesBody) {
            body = nextBytes(args);
        }
        if (withBufferSize) bufferSize = args.integer();
        port = args.integer();
    }
    VMHeap& heap = args.heap();
    // The object is created only after every argument has been read, so an IO error from a stream
    // argument leaves no half-built request in the heap.
    const TInt32 reference = heap.createObject<HttpRequest>(GC_CODE_NATIVE, observer);
    HttpRequest& request = *heap.object<HttpRequest>(reference, GC_CODE_NATIVE);
    request.setUrl(url);
    request.readBufferSize = bufferSize;
    request.port = TUint16(port);
    // Only body forms set a body. A form attached afterwards empties the body again through
    // setForm.
    if (form == StreamBody || form == BytesBody) request.setBody(body);
    if (formReference) request.setForm(heap, formReference, formKind);
    return reference;
}

// The new request's reference is stored into the target slot 0.
TInt32 createRequest(NativeArguments& args, NativeForm form) {
    args.checkTarget(0);
    args.skip();
    const TInt32 request = newRequest(args, RequestForm(form), true);
    args.store<TInt32>(0, request);
    return args.none();
}

// Kind 1 is kept; any other kind becomes 2. Attaching the form empties the request's body.
TInt32 setForm(NativeArguments& args, NativeForm) {
    HttpRequest& request = nextRequest(args);
    const TInt32 form = nextReference<HttpForm>(args);
    request.setForm(args.heap(), form, args.integer());
    return args.none();
}
// Only the reference is dropped; the body was already emptied when the form was attached.
TInt32 removeForm(NativeArguments& args, NativeForm) {
    nextRequest(args).form = 0;
    return args.none();
}
TInt32 setUrl(NativeArguments& args, NativeForm) {
    HttpRequest& request = nextRequest(args);
    request.setUrl(nextText(args));
    return args.none();
}
TInt32 url(NativeArguments& args, NativeForm) { return resultText(args, nextRequest(args).url); }

// The request's integer settings, by form.
enum Setting : TInt32 { Port, ReadBufferSize, Timeout };
TInt32 setSetting(NativeArguments& args, NativeForm form) {
    HttpRequest& request = nextRequest(args);
    const TInt32 value = args.integer();
    switch (Setting(form)) {
        case Port:
            request.port = TUint16(value);
            break;
        case ReadBufferSize:
            request.readBufferSize = value;
            break;
        case Timeout:
            request.timeout = value;
            break;
    }
    return args.none();
}
// Timeout, like any form outside the enum, reaches the final return.
TInt32 setting(NativeArguments& args, NativeForm form) {
    const HttpRequest& request = nextRequest(args);
    switch (Setting(form)) {
        case Port:
            return args.resultWord(request.port);
        case ReadBufferSize:
            return args.resultWord(request.readBufferSize);
        case Timeout:
            break;
    }
    return args.resultWord(request.timeout);
}

TInt32 setBodyFromStream(NativeArguments& args, NativeForm) {
    HttpRequest& request = nextRequest(args);
    request.setBody(nextStreamContent(args));
    return args.none();
}
TInt32 setBodyFromBytes(NativeArguments& args, NativeForm) {
    HttpRequest& request = nextRequest(args);
    request.setBody(nextBytes(args));
    return args.none();
}

// ---- Clients.

// A new client in the heap; its reference.
TInt32 newClient(VMHeap& heap) {
    HttpContext& context = *gContext;
    if (context.vm) {
        const ClientVM* client = dynamic_cast<const ClientVM*>(context.vm);
        context.observerCallback = context.vm->getMethodHandle(CAppsString(HttpDll::kObserverSignature),
                                                               client ? client->applicationImage() : 0);
    }
    const TInt32 reference = heap.createObject<HttpClient>(GC_CODE_NATIVE, heap, *gContextOwner);
    // The client learns its own heap reference only after creation, since the constructor cannot
    // know it.
    heap.object<HttpClient>(reference, GC_CODE_NATIVE)->setSelf(reference);
    return reference;
}

TInt32 createClient(NativeArguments& args, NativeForm) {
    args.checkTarget(0);
    args.store<TInt32>(0, newClient(args.heap()));
    return args.none();
}

// Forms: the request form of the matching create-request opcode.
TInt32 createClientAndStart(NativeArguments& args, NativeForm form) {
    args.checkTarget(0);
    args.skip();
    const TInt32 request = newRequest(args, RequestForm(form), false);
    const TInt32 client = newClient(args.heap());
    args.store<TInt32>(0, client);
    HttpClient& c = *args.heap().object<HttpClient>(client, GC_CODE_NATIVE);
    c.queue(request);
    c.startNext();
    return args.none();
}

TInt32 queueRequest(NativeArguments& args, NativeForm) {
    HttpClient& client = nextClient(args);
    // The argument must be an HttpRequest reference; it is queued by reference, so later edits to
    // the request still apply.
    client.queue(nextReference<HttpRequest>(args));
    return args.none();
}
TInt32 removeQueued(NativeArguments& args, NativeForm) {
    HttpClient& client = nextClient(args);
    client.removeQueued(nextReference<HttpRequest>(args));
    return args.none();
}
TInt32 startNext(NativeArguments& args, NativeForm) {
    nextClient(args).startNext();
    return args.none();
}
TInt32 suspend(NativeArguments& args, NativeForm) {
    nextClient(args).suspend();
    return args.none();
}
TInt32 queuedCount(NativeArguments& args, NativeForm) { return args.resultWord(nextClient(args).queuedCount()); }

// ---- Forms.

TInt32 createForm(NativeArguments& args, NativeForm) {
    // The form keeps the heap so it can later read its stream fields' holders.
    return args.constructInTarget<HttpForm>(GC_CODE_NATIVE, args.heap());
}

// Forms: 0 a text field, 1 a stream field.
TInt32 setField(NativeArguments& args, NativeForm kind) {
    HttpForm& form = nextForm(args);
    const OString name = nextText(args);
    const OString text = kind == 0 ? nextText(args) : OString();
    const TInt32 stream = kind == 1 ? nextStreamReference(args) : 0;
    const OString contentType = nextText(args);
    const OString fileName = nextText(args);
    if (kind == 0) {
        form.setText(name, text, contentType, fileName);
    } else {
        form.setStream(name, stream, contentType, fileName);
    }
    return args.none();
}

// What a field read gives, by form.
enum FieldPart : TInt32 { Value, Stream, ContentType, FileName };
// A missing field yields an empty text or 0 for every part. FileName, and any form outside the
// enum, reach the final return.
TInt32 fieldPart(NativeArguments& args, NativeForm part) {
    const HttpForm& form = nextForm(args);
    const HttpForm::Field* field = form.field(nextText(args));
    switch (FieldPart(part)) {
        case Value:
            // A stream field has no text: its value is empty.
            return resultText(args, field ? field->text : OString());
        case Stream:
            return args.resultWord(field ? field->stream : 0);
        case ContentType:
            return resultText(args, field ? field->contentType : OString());
        case FileName:
            break;
    }
    return resultText(args, field ? field->fileName : OString());
}
TInt32 removeField(NativeArguments& args, NativeForm) {
    HttpForm& form = nextForm(args);
    form.remove(nextText(args));
    return args.none();
}

// Forms: 0 same, 1 different.
TInt32 compareObjects(NativeArguments& args, NativeForm form) {
    const bool same = designated(args, 0) == designated(args, 1);
    return args.resultBool(form == 0 ? same : !same);
}

// Each entry gives opcode, handler, slot count and an optional form. Opcode 6 has no entry, so
// calling it reaches the unknown-opcode error, and several opcodes share a handler with the same
// or a different form.
constexpr NativeTable<1, 60> buildTable() {
    NativeTable<1, 60> t;
    t.put(1, MCB_NATIVE(createHeader), 3);
    t.put(2, MCB_NATIVE(setHeaderPart), 2, 0);
    t.put(3, MCB_NATIVE(setHeaderPart), 2, 1);
    t.put(4, MCB_NATIVE(headerPart), 1, 0);
    t.put(5, MCB_NATIVE(headerPart), 1, 1);
    t.put(7, MCB_NATIVE(statusCode), 1);
    t.put(8, MCB_NATIVE(reasonPhrase), 1);
    t.put(9, MCB_NATIVE(state), 1);
    t.put(10, MCB_NATIVE(headersText), 1);
    t.put(11, MCB_NATIVE(headerValue), 2);
    t.put(12, MCB_NATIVE(takeBody), 1);
    t.put(13, MCB_NATIVE(requestOf), 1);
    t.put(14, MCB_NATIVE(createRequest), 2, Bare);
    t.put(15, MCB_NATIVE(createRequest), 5, Plain);
    t.put(16, MCB_NATIVE(createRequest), 7, WithForm);
    t.put(17, MCB_NATIVE(setHeadersFromText), 2);
    t.put(18, MCB_NATIVE(setHeader), 3);
    t.put(19, MCB_NATIVE(headersText), 1);
    t.put(20, MCB_NATIVE(headerValue), 2);
    t.put(21, MCB_NATIVE(addHeaderObject), 2);
    t.put(22, MCB_NATIVE(removeHeader), 2);
    t.put(23, MCB_NATIVE(setForm), 3);
    t.put(24, MCB_NATIVE(removeForm), 1);
    t.put(25, MCB_NATIVE(setUrl), 2);
    t.put(26, MCB_NATIVE(url), 1);
    t.put(27, MCB_NATIVE(setSetting), 2, Port);
    t.put(28, MCB_NATIVE(setting), 1, Port);
    t.put(29, MCB_NATIVE(setSetting), 2, ReadBufferSize);
    t.put(30, MCB_NATIVE(setting), 1, ReadBufferSize);
    t.put(31, MCB_NATIVE(setSetting), 2, Timeout);
    t.put(32, MCB_NATIVE(setting), 1, Timeout);
    t.put(33, MCB_NATIVE(createClient), 2);
    t.put(34, MCB_NATIVE(createClientAndStart), 5, Plain);
    t.put(35, MCB_NATIVE(createClientAndStart), 7, WithForm);
    t.put(36, MCB_NATIVE(queueRequest), 2);
    t.put(37, MCB_NATIVE(removeQueued), 2);
    t.put(38, MCB_NATIVE(startNext), 1);
    t.put(39, MCB_NATIVE(createForm), 1);
    t.put(40, MCB_NATIVE(setField), 5, 0);
    t.put(41, MCB_NATIVE(fieldPart), 2, Value);
    t.put(42, MCB_NATIVE(removeField), 2);
    t.put(43, MCB_NATIVE(setField), 5, 1);
    t.put(44, MCB_NATIVE(fieldPart), 2, Stream);
    t.put(45, MCB_NATIVE(fieldPart), 2, ContentType);
    t.put(46, MCB_NATIVE(fieldPart), 2, FileName);
    t.put(47, MCB_NATIVE(setBodyFromStream), 2);
    t.put(48, MCB_NATIVE(setBodyFromBytes), 2);
    t.put(49, MCB_NATIVE(createRequest), 6, StreamBody);
    t.put(50, MCB_NATIVE(createRequest), 6, BytesBody);
    t.put(51, MCB_NATIVE(createClientAndStart), 5, StreamBody);
    t.put(52, MCB_NATIVE(createClientAndStart), 5, BytesBody);
    t.put(53, MCB_NATIVE(suspend), 1);
    t.put(54, MCB_NATIVE(headerCount), 1);
    t.put(55, MCB_NATIVE(headerAt), 2);
    t.put(56, MCB_NATIVE(headerCount), 1);
    t.put(57, MCB_NATIVE(headerAt), 2);
    t.put(58, MCB_NATIVE(queuedCount), 1);
    t.put(59, MCB_NATIVE(compareObjects), 2, 0);
    t.put(60, MCB_NATIVE(compareObjects), 2, 1);
    return t;
}
// Built at compile time, so the table exists before any call is served.
constexpr auto kTable = buildTable();

}  // namespace

const NativeFamily httpOpcodes{kTable};

// The context is created once per extension and shared with every client it creates.
HttpDll::HttpDll() : mContext(std::make_shared<HttpContext>()) {}

// The machine is also stored in the context, where newClient and event delivery read it.
void HttpDll::setContext(VirtualMachine* vm, void* other) {
    mVm = vm;
    mOther = other;
    mContext->vm = vm;
}

void HttpDll::callDllNative(VMState* state, unsigned int opcode) {
    // Unregistered opcodes, including gaps such as 6 and anything above 60, give a null entry.
    const NativeEntry* entry = httpOpcodes.entry(TInt32(opcode));
    if (!entry) {
        ErrorHandling::throwError(ErrorHandling::Runtime,
                                  OString("HTTPEngine: Unknown opcode: ") + OString::fromInt(TInt32(opcode)));
    }
    // Makes this extension's context current for the call and restores the previous one on exit.
    // The restore also runs when a handler throws, so the globals never keep pointing at a
    // finished call's context.
    struct Serving {
        explicit Serving(std::shared_ptr<HttpContext>& owner) : previous(gContextOwner) {
            gContextOwner = &owner;
            gContext = owner.get();
        }
        ~Serving() {
            gContextOwner = previous;
            gContext = previous ? previous->get() : nullptr;
        }
        std::shared_ptr<HttpContext>* previous;
    } serving(mContext);
    NativeContext context;
    context.state = state;
    // The argument reader is limited to the entry's slot count.
    NativeArguments args(context, entry->slots);
    entry->handler(args, entry->form);
}
