/*
 * Runs the HTTP client's queue and the host context the client calls back into. startNext makes a
 * response and a connection for the first queued request; the connection calls report at each
 * step. report updates the response, notifies the observer through the context and, once the
 * request has ended, drops it and starts the next one. setRunning keeps the heap root and the
 * context's running count in step, and mRooted lets the destructor undo only what was done.
 * markChildren reports every request and response the client holds to the collector.
 */
#include "HttpClient.h"

#include <QString>
#include <QtGlobal>

#include "ErrorHandling.h"
#include "Heap.h"
#include "HeapEntry.h"
#include "HTTPConnectionInstance.h"
#include "HttpObjects.h"
#include "VirtualMachine.h"

bool HttpContext::machineBusy() const {
    // Without a machine the client is never busy; with one, a current handle other than -1 counts
    // as running bytecode.
    return vm && vm->currentHandle() != -1;
}

void HttpContext::notify(TInt32 observer, TInt32 responseHandle) {
    try {
        // A deliver hook takes precedence over invoking bytecode; with neither, the notification
        // is dropped.
        if (deliver) {
            deliver(observer, responseHandle);
        } else if (vm && observerCallback >= 0) {
            // The observer and the response handle are both references to
            // objects, as the host passes its listeners.
            Vec<int> arguments;
            arguments << observer << responseHandle;
            Vec<int> levels;
            levels << 1 << 1;
            vm->invokeMethod(observerCallback, arguments, levels, -1, true);
        }
    } catch (const ErrorHandlingException&) {
        // Errors from the observer are logged and cleared here, so they never propagate back into
        // report.
        OString message;
        ErrorHandling::errorMessage(message);
        ErrorHandling::clear();
        qWarning("HTTP observer failed: %s", message.toUtf8String().c_str());
    } catch (TInt32) {
        // A restart request: only a windowed host can act on it.
        ErrorHandling::clear();
    }
}

HttpClient::HttpClient(VMHeap& heap, std::shared_ptr<HttpContext> context)
    : mHeap(heap), mContext(std::move(context)) {}

HttpClient::~HttpClient() {
    // Closing first clears the connection's owner, so it cannot report to a client being
    // destroyed.
    closeConnection();
    // The heap drops the entry's roots with it.
    if (mRooted) --mContext->running;
}

void HttpClient::removeQueued(TInt32 request) {
    // Walking backwards keeps the entries not yet visited in place as items are removed; for
    // example, [5,7,5] with 5 loses index 2, then index 0, leaving [7].
    for (TInt32 i = mQueue.size() - 1; i >= 0; --i)
        if (mQueue[i] == request) mQueue.remove(i);
}

void HttpClient::setRunning(bool running) {
    // A repeated call changes nothing, so the context's running count gains exactly one for each
    // rooted client.
    if (running == mRooted) return;
    if (running) {
        mHeap.addRoot(mSelf);
        ++mContext->running;
    } else {
        mHeap.removeRoot(mSelf);
        --mContext->running;
    }
    mRooted = running;
}

void HttpClient::closeConnection() {
    if (!mConnection) return;
    mConnection->close();
    // The connection deletes itself later; clearing the pointer makes report ignore anything it
    // still sends.
    mConnection = nullptr;
}

void HttpClient::dropCurrent() {
    closeConnection();
    mCurrentRequest = 0;
    mCurrentResponse = 0;
    setRunning(false);
}

void HttpClient::startNext() {
    // A call while a request runs does nothing, which keeps requests strictly one at a time.
    if (mCurrentRequest || mQueue.isEmpty()) return;
    mSuspended = false;
    const TInt32 request = mQueue[0];
    // The response is created before the request leaves the queue, so if the allocation throws,
    // the request stays queued.
    const TInt32 response = mHeap.createObject<HttpResponse>(GC_CODE_NATIVE, request);
    mQueue.remove(0);
    mCurrentRequest = request;
    mCurrentResponse = response;
    // Rooted before the connection starts, so the client, request and response stay reachable for
    // as long as the request runs.
    setRunning(true);
    mConnection = new HTTPConnectionInstance(this);
    // start never reports synchronously: its failures and socket events reach report from the
    // event loop, after these fields are set.
    mConnection->start(*mHeap.object<HttpRequest>(request, GC_CODE_NATIVE), mHeap);
}

void HttpClient::suspend() {
    if (!mCurrentRequest) return;
    // The suspended request returns to the front of the queue; resuming makes a new response
    // object for it.
    mQueue.insert(0, mCurrentRequest);
    mSuspended = true;
    dropCurrent();
}

void HttpClient::report(HTTPConnectionInstance* connection, ConnectionState state) {
    // Reports from a connection that has already been dropped are ignored.
    if (connection != mConnection || !mCurrentResponse) return;
    // Kept as a copy, because the observer may suspend or restart the client and so change
    // mCurrentResponse.
    const TInt32 responseReference = mCurrentResponse;
    HttpResponse& response = *mHeap.object<HttpResponse>(responseReference, GC_CODE_NATIVE);
    switch (state) {
        case ConnectionState::HeadersAvailable:
            for (const auto& header : connection->headers())
                response.set(OString::fromQString(QString::fromLatin1(header.first)),
                             OString::fromQString(QString::fromLatin1(header.second)));
            response.statusCode = connection->statusCode();
            response.reasonPhrase = OString::fromQString(QString::fromLatin1(connection->reasonPhrase()));
            response.state = ResponseHeadersReceived;
            break;
        case ConnectionState::DataAvailable:
            // A body beyond what an application can hold ends the request
            // instead of exhausting memory.
            if (qint64(response.body.size()) + connection->available() > mContext->bodyLimit) {
                closeConnection();
                response.state = ResponseNetworkError;
            } else {
                response.body.append(connection->readAvailable());
                response.state = ResponseDataReceived;
            }
            break;
        case ConnectionState::Error:
            closeConnection();
            response.state = ResponseNetworkError;
            break;
        case ConnectionState::TimedOut:
            closeConnection();
            response.state = ResponseTimedOut;
            break;
        case ConnectionState::Finished:
            closeConnection();
            response.state = ResponseFinished;
            break;
    }
    // The request has ended exactly when this report closed the connection; a DataAvailable report
    // under the limit leaves it open.
    const bool ended = mConnection == nullptr;
    const TInt32 observer = mHeap.object<HttpRequest>(mCurrentRequest, GC_CODE_NATIVE)->observer;
    try {
        if (observer) {
            // The observer receives a fresh one-word pointer cell that holds the response
            // reference.
            const TInt32 handle = mHeap.allocateWords(1, GC_CODE_POINTER_CELL);
            HeapEntry::ofReference(handle)->words()[0] = responseReference;
            mContext->notify(observer, handle);
        }
        // The observer may have suspended the client or started the request
        // again: only the request that ended is dropped.
        if (ended && mCurrentResponse == responseReference && !mSuspended) {
            dropCurrent();
            startNext();
        }
    } catch (const ErrorHandlingException&) {
        // Out of memory for a handle or the next response: the queue waits
        // for the application to start it again.
        ErrorHandling::clear();
        // Unlike the normal path, nothing is started here.
        if (ended && mCurrentResponse == responseReference) dropCurrent();
    }
}

void HttpClient::markChildren(Vec<TInt32>& markStack) {
    // Queued requests and the current request and response are all pushed, so the collector keeps
    // them even when the application holds no references to them.
    for (TInt32 i = 0; i < mQueue.size(); ++i) markStack.append(mQueue[i]);
    if (mCurrentRequest) markStack.append(mCurrentRequest);
    if (mCurrentResponse) markStack.append(mCurrentResponse);
}
