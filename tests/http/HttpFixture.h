#pragma once
// Calling the HTTP extension on the operand stack of a real machine, as
// bytecode would, with a local server to talk to. Observer events are
// recorded instead of invoking bytecode: each holds the response's state and
// status code at that moment, and `onEvent` may act on the response as an
// application's observer would.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileFixture.h"
#include "HttpDll.h"
#include "HttpObjects.h"
#include "NativeStack.h"
#include "TestHttpServer.h"

enum HttpOp : unsigned {
    kCreateHeader = 1,
    kSetHeaderName = 2,
    kSetHeaderValue = 3,
    kHeaderName = 4,
    kHeaderValueOf = 5,
    kStatusCode = 7,
    kReasonPhrase = 8,
    kState = 9,
    kHeadersText = 10,
    kHeaderValue = 11,
    kTakeBody = 12,
    kRequestOf = 13,
    kCreateRequest = 14,
    kCreatePlainRequest = 15,
    kCreateFormRequest = 16,
    kSetHeadersFromText = 17,
    kSetHeader = 18,
    kAddHeaderObject = 21,
    kRemoveHeader = 22,
    kSetForm = 23,
    kRemoveForm = 24,
    kSetUrl = 25,
    kUrl = 26,
    kSetPort = 27,
    kPort = 28,
    kSetReadBufferSize = 29,
    kReadBufferSize = 30,
    kSetTimeout = 31,
    kTimeout = 32,
    kCreateClient = 33,
    kCreateClientAndStart = 34,
    kCreateClientAndStartForm = 35,
    kQueue = 36,
    kRemoveQueued = 37,
    kStartNext = 38,
    kCreateForm = 39,
    kSetTextField = 40,
    kFieldValue = 41,
    kRemoveField = 42,
    kSetStreamField = 43,
    kFieldStream = 44,
    kFieldContentType = 45,
    kFieldFileName = 46,
    kSetBodyFromStream = 47,
    kSetBodyFromBytes = 48,
    kCreateStreamRequest = 49,
    kCreateBytesRequest = 50,
    kCreateClientAndStartStream = 51,
    kCreateClientAndStartBytes = 52,
    kSuspend = 53,
    kHeaderCount = 54,
    kHeaderAt = 55,
    kQueuedCount = 58,
    kSame = 59,
    kDifferent = 60,
};

struct HttpEvent {
    TInt32 state;
    TInt32 status;
    bool operator==(const HttpEvent& o) const { return state == o.state && status == o.status; }
};
inline std::ostream& operator<<(std::ostream& out, const HttpEvent& e) {
    return out << "{" << e.state << ", " << e.status << "}";
}

class HttpFixture : public FileFixture {
public:
    // Network access needs an application object for its event loop.
    static void ensureApplication() {
        static int argc = 1;
        static char name[] = "test_http";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }

protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override {
        FileFixture::SetUp();
        http = std::make_unique<HttpDll>();
        http->setContext(&stack.vm, nullptr);
        http->context().deliver = [this](TInt32 observer, TInt32 handle) {
            observers.push_back(observer);
            const TInt32 response = NativeStack::cellWord(handle);
            const HttpResponse& r = *stack.heap().object<HttpResponse>(response, GC_CODE_NATIVE);
            events.push_back({r.state, r.statusCode});
            if (onEvent) onEvent(handle);
        };
    }

    // Calls an opcode that leaves a result and takes the result off the stack.
    TInt32 call(unsigned op, const Slots& arguments) {
        const TInt32 base = stack.state().stackTop;
        stack.push(arguments);
        http->callDllNative(&stack.state(), op);
        EXPECT_EQ(stack.state().stackTop, base + 1) << "opcode " << op;
        return stack.state().stack[stack.state().stackTop--];
    }
    // Calls an opcode without a result.
    void run(unsigned op, const Slots& arguments) {
        const TInt32 base = stack.state().stackTop;
        stack.push(arguments);
        http->callDllNative(&stack.state(), op);
        EXPECT_EQ(stack.state().stackTop, base) << "opcode " << op;
    }
    // A new object made by `op` in a new target variable; the variable.
    TInt32 make(unsigned op, const Slots& arguments = {}) {
        const TInt32 target = stack.variable({0});
        Slots all{target};
        all.insert(all.end(), arguments.begin(), arguments.end());
        run(op, all);
        return target;
    }
    TInt32 str(const std::string& text) { return stack.newString(text); }
    std::string text(unsigned op, const Slots& arguments) { return stack.text(call(op, arguments)); }
    // The object a variable or a handle holds.
    static TInt32 held(TInt32 variable) { return NativeStack::cellWord(variable); }
    template <class T>
    T& object(TInt32 variable) {
        return *stack.heap().object<T>(held(variable), GC_CODE_NATIVE);
    }

    // A request for `url` with the observer and the default settings.
    TInt32 request(const std::string& url, unsigned op = kCreatePlainRequest, const Slots& middle = {}) {
        Slots arguments{observer(), str(url)};
        arguments.insert(arguments.end(), middle.begin(), middle.end());
        if (op != kCreateFormRequest || middle.size() < 4) {
            arguments.push_back(HttpRequest::kDefaultReadBufferSize);
            arguments.push_back(HttpRequest::kDefaultPort);
        }
        return make(op, arguments);
    }
    // An object to observe requests; the collector sees it as plain words.
    TInt32 observer() {
        if (!mObserver) {
            mObserver = stack.heap().allocateWords(1, GC_CODE_WORDS);
            stack.heap().addRoot(mObserver);
        }
        return mObserver;
    }
    TInt32 client() { return make(kCreateClient, {0}); }
    // Queues the requests on a new client and starts it.
    TInt32 fetch(std::initializer_list<TInt32> requests) {
        const TInt32 c = client();
        for (TInt32 r : requests) run(kQueue, {c, r});
        run(kStartNext, {c});
        return c;
    }

    // Turns the event loop until no request runs (false after `ms`).
    bool waitIdle(int ms = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (http->hasPendingWork()) {
            if (clock.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        // Connections go at the next turn of the loop.
        QCoreApplication::processEvents();
        return true;
    }
    // Turns the event loop for `ms`.
    static void spin(int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }

    std::string bodyOf(TInt32 responseHandle) {
        const std::vector<TUint8> bytes = stack.bytesInArray(call(kTakeBody, {responseHandle}));
        return std::string(bytes.begin(), bytes.end());
    }

    NativeStack stack;
    std::unique_ptr<HttpDll> http;
    TestHttpServer server;
    std::vector<HttpEvent> events;
    std::vector<TInt32> observers;
    std::function<void(TInt32 responseHandle)> onEvent;

private:
    TInt32 mObserver = 0;
};
