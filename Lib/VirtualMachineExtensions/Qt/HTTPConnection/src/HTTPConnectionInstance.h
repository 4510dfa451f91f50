#pragma once
// HTTPConnectionInstance: one request on the network. It sends the request
// through its own QNetworkAccessManager, watches the reply and an inactivity
// timer, and reports each step to its client (HttpClient::report). Closing it
// aborts the reply; the object deletes itself later, so that closing from
// inside one of its own reports is safe.
#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTimer>

#include "HttpContext.h"
#include "Types.h"

class HttpClient;
class HttpRequest;
class QNetworkReply;
class VMHeap;

class HTTPConnectionInstance final : public QObject {
    Q_OBJECT
public:
    explicit HTTPConnectionInstance(HttpClient* owner);
    ~HTTPConnectionInstance() override;

    // Sends the request: its form's body or its own body with POST, GET
    // without. A form whose stream field cannot be read sends nothing: the
    // request ends with an error from the event loop.
    void start(HttpRequest& request, VMHeap& heap);
    // Aborts the reply and stops reporting; the object goes at the next turn
    // of the event loop.
    void close();
    bool isClosed() const { return mClosed; }

    TInt32 statusCode() const { return mStatusCode; }
    const QByteArray& reasonPhrase() const { return mReasonPhrase; }
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return mHeaders; }
    // Bytes the reply holds now.
    qint64 available() const;
    QByteArray readAvailable();

public Q_SLOTS:
    void on_reply_finished();
    void on_reply_readyRead();
    void on_timeoutTimer_timeout();

private:
    // Whether the event has to wait: the machine is running bytecode, so the
    // slot is run again from the event loop.
    bool deferred(void (HTTPConnectionInstance::*slot)());
    void takeHeaders();
    void report(ConnectionState state);

    HttpClient* mOwner;
    QByteArray mOutgoing;
    QNetworkAccessManager* mManager;
    QPointer<QNetworkReply> mReply;
    QTimer mTimer;
    TInt32 mTimeout = 0;
    bool mClosed = false;
    bool mTimedOut = false;
    bool mHeadersTaken = false;
    TInt32 mStatusCode = 0;
    QByteArray mReasonPhrase;
    QList<QPair<QByteArray, QByteArray>> mHeaders;
};
