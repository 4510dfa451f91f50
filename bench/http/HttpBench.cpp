// http_bench serve                 runs the test server on 127.0.0.1, prints its
//                                  port and serves until it is killed
// http_bench fetch URL BUFFER      downloads URL through the HTTP extension with
//                                  that read buffer size, taking the body at every
//                                  event as an application would; prints MB/s
// http_bench requests URL N        N requests for URL in a row on one client;
//                                  prints requests per second
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ErrorHandling.h"
#include "HeapEntry.h"
#include "HttpDll.h"
#include "HttpObjects.h"
#include "NativeArguments.h"
#include "TestHttpServer.h"
#include "VirtualMachine.h"

namespace {

// Drives the HTTP extension straight from C++, on a machine whose own natives do nothing. Driver
// pushes words onto the machine's operand stack, runs one opcode through callDllNative, then pops
// whatever it left. fetch and requests both run opcode 33 on a client variable, add requests with
// 36, run 38 on the client, and then pump the Qt event loop until the extension has no pending
// work. The deliver callback counts what arrives and frees each handle, as an application dropping
// it would.
class BareMachine final : public VirtualMachine {
public:
    void nativeCall(TInt32, TInt32) override {}
    void extensionNativeCall(TInt32, TInt32) override {}
};

// Runs extension opcodes on the machine's stack as bytecode would.
class Driver {
public:
    // The extension is bound to this machine with no services. observer is a one-word entry that
    // every request receives; it is rooted so that collections keep it.
    Driver() {
        http.setContext(&vm, nullptr);
        observer = vm.heap().allocateWords(1, GC_CODE_WORDS);
        vm.heap().addRoot(observer);
    }
    // Arguments are pushed in list order, so the first lies deepest. base is the top before the
    // pushes. A result is read only if the opcode left the stack above base, otherwise 0. For
    // example, two words on top 9 give base 9, and a one-word result leaves top 10. Restoring base
    // then pops that result too.
    TInt32 call(unsigned op, std::initializer_list<TInt32> arguments) {
        VMState& s = vm.state();
        for (TInt32 w : arguments) s.stack[++s.stackTop] = w;
        const TInt32 base = s.stackTop - TInt32(arguments.size());
        http.callDllNative(&s, op);
        const TInt32 result = s.stackTop > base ? s.stack[s.stackTop] : 0;
        s.stackTop = base;
        return result;
    }
    // A rooted one-word entry that serves as the target variable for clients and requests.
    TInt32 variable() {
        const TInt32 v = vm.heap().allocateWords(1, GC_CODE_WORDS);
        vm.heap().addRoot(v);
        return v;
    }
    TInt32 string(const std::string& text) { return vm.heap().allocateString(OString(text.c_str())).cell; }
    // Opcode 15 fills r from observer, the URL string, the buffer size and 80.
    TInt32 request(const std::string& url, TInt32 bufferSize) {
        const TInt32 r = variable();
        call(15, {r, observer, string(url), bufferSize, 80});
        return r;
    }
    // Each round waits at most 100 ms for events, until the extension reports no pending work.
    void waitIdle() {
        while (http.hasPendingWork()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }

    BareMachine vm;
    HttpDll http;
    TInt32 observer;
};

int fetch(const char* url, TInt32 bufferSize) {
    Driver d;
    qint64 bytes = 0;
    int events = 0;
    int finalState = 0;
    // The response's state is read from the object that the handle's first word references, before
    // the handle is freed.
    d.http.context().deliver = [&](TInt32, TInt32 handle) {
        ++events;
        // The body so far as a new byte array, which the application drops.
        const TInt32 array = d.call(12, {handle});
        bytes += d.vm.heap().object<OByteVector>(array, GC_CODE_NATIVE)->count();
        d.vm.heap().free(array);
        finalState = d.vm.heap().object<HttpResponse>(HeapEntry::ofReference(handle)->words()[0], GC_CODE_NATIVE)->state;
        d.vm.heap().free(handle);
    };
    // Set to 1 << 30, which is 1073741824 bytes.
    d.http.context().bodyLimit = 1 << 30;
    const TInt32 client = d.variable();
    d.call(33, {client, 0});
    d.call(36, {client, d.request(url, bufferSize)});
    // The clock starts once the requests are queued, so only opcode 38 and the event loop are
    // timed.
    QElapsedTimer clock;
    clock.start();
    d.call(38, {client});
    d.waitIdle();
    const double seconds = clock.nsecsElapsed() / 1e9;
    // The rate divides by 1048576, so it is in MiB per second.
    std::printf("extension  buffer %7d  %10lld bytes  %7.3f s  %8.1f MB/s  %6d events  final state %d\n",
                bufferSize, static_cast<long long>(bytes), seconds, bytes / 1048576.0 / seconds, events, finalState);
    // Succeeds only if the last delivery reported ResponseFinished.
    return finalState == ResponseFinished ? 0 : 1;
}

int requests(const char* url, int n) {
    Driver d;
    int finished = 0;
    d.http.context().deliver = [&](TInt32, TInt32 handle) {
        const TInt32 response = HeapEntry::ofReference(handle)->words()[0];
        if (d.vm.heap().object<HttpResponse>(response, GC_CODE_NATIVE)->state == ResponseFinished) ++finished;
        d.vm.heap().free(handle);
    };
    const TInt32 client = d.variable();
    d.call(33, {client, 0});
    // All n requests are queued on one client before any is started.
    for (int i = 0; i < n; ++i) d.call(36, {client, d.request(url, 4096)});
    QElapsedTimer clock;
    clock.start();
    d.call(38, {client});
    d.waitIdle();
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("requests   %d in a row  %d finished  %7.3f s  %8.1f requests/s\n", n, finished, seconds, n / seconds);
    return finished == n ? 0 : 1;
}

}  // namespace

// Returns 2 on bad usage and 1 with the runtime's message on an error. serve flushes the port
// first so that a reading process sees it before exec blocks.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "serve" && argc == 2) {
            TestHttpServer server;
            std::printf("%d\n", server.port());
            std::fflush(stdout);
            return app.exec();
        }
        if (mode == "fetch" && argc == 4) return fetch(argv[2], std::atoi(argv[3]));
        if (mode == "requests" && argc == 4) return requests(argv[2], std::atoi(argv[3]));
    } catch (const ErrorHandlingException&) {
        OString message;
        ErrorHandling::errorMessage(message);
        std::fprintf(stderr, "%s\n", message.toUtf8String().c_str());
        return 1;
    }
    std::fprintf(stderr, "usage: http_bench serve | fetch URL BUFFER | requests URL N\n");
    return 2;
}
