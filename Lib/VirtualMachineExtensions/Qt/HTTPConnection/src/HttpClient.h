#pragma once
// HttpClient: runs an application's requests one at a time. Requests wait in
// a queue; starting takes the first, makes a fresh response for it and a
// connection that sends it. Each step the connection reports updates the
// response and is delivered to the request's observer; when the request
// ends the next one starts, unless the client is suspended.
//
// While a request runs the client is a heap root, so it, the request and the
// response survive the application dropping its references; the root goes
// when the request ends or the client is suspended.
#include <memory>

#include "GCObject.h"
#include "HttpContext.h"
#include "Vec.h"

class VMHeap;
class HTTPConnectionInstance;
class HttpRequest;
class HttpResponse;

class HttpClient final : public GCObject {
public:
    HttpClient(VMHeap& heap, std::shared_ptr<HttpContext> context);
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The client's own reference, given once it is in the heap.
    void setSelf(TInt32 reference) { mSelf = reference; }

    void queue(TInt32 request) { mQueue.append(request); }
    // Removes every queued occurrence.
    void removeQueued(TInt32 request);
    TInt32 queuedCount() const { return mQueue.size(); }
    // Starts the first queued request unless one is running; resumes a
    // suspended client.
    void startNext();
    // Stops the running request and puts it back at the front of the queue;
    // the client then waits for startNext.
    void suspend();

    bool isRunning() const { return mCurrentRequest != 0; }
    bool isSuspended() const { return mSuspended; }
    TInt32 currentResponse() const { return mCurrentResponse; }

    // A step of the running request, from its connection.
    void report(HTTPConnectionInstance* connection, ConnectionState state);
    // Whether the machine is running bytecode (events wait for the loop then).
    bool machineBusy() const { return mContext->machineBusy(); }

    void markChildren(Vec<TInt32>& markStack) override;

private:
    // Closes the connection and forgets the running request.
    void dropCurrent();
    void closeConnection();
    void setRunning(bool running);

    VMHeap& mHeap;
    std::shared_ptr<HttpContext> mContext;
    Vec<TInt32> mQueue;
    TInt32 mCurrentRequest = 0;
    TInt32 mCurrentResponse = 0;
    bool mSuspended = false;
    HTTPConnectionInstance* mConnection = nullptr;
    TInt32 mSelf = 0;
    bool mRooted = false;
};
