#pragma once
// HTTPConnectionInstance: one request on the network. It speaks HTTP/1.1
// itself over a QTcpSocket (a QSslSocket for https), one connection per
// request, watches an inactivity timer and reports each step to its client
// (HttpClient::report). Qt's network access layer is not used: it reports
// a chunked body cut short by the server's close as complete at times,
// and the connection must tell the two apart every time.
//
// Redirects (301, 302, 303, 307, 308 with a Location) are followed up to
// kMaxRedirects hops, never from https to http; 301 to 303 turn a POST into
// a GET without a body, 307 and 308 keep method and body. The client sees
// only the last response.
//
// Closing it aborts the connection; the object deletes itself later, so
// that closing from inside one of its own reports is safe.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QUrl>

#include "HttpContext.h"
#include "HttpResponseParser.h"
#include "Types.h"

class HttpClient;
class HttpRequest;
class QTcpSocket;
class VMHeap;

class HTTPConnectionInstance final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRedirects = 10;

    explicit HTTPConnectionInstance(HttpClient* owner);
    ~HTTPConnectionInstance() override;

    // Sends the request: its form's body or its own body with POST, GET
    // without. A form whose stream field cannot be read or a URL that is
    // not http or https sends nothing: the request ends with an error from
    // the event loop.
    void start(HttpRequest& request, VMHeap& heap);
    // Aborts the connection and stops reporting; the object goes at the
    // next turn of the event loop.
    void close();
    bool isClosed() const { return mClosed; }

    TInt32 statusCode() const { return mParser.statusCode(); }
    const QByteArray& reasonPhrase() const { return mParser.reasonPhrase(); }
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return mParser.headers(); }
    // Body bytes received and not taken yet.
    qint64 available() const { return mParser.bodyAvailable(); }
    QByteArray readAvailable() { return mParser.takeBody(); }

public Q_SLOTS:
    // The connection has ended (closed by the server or failed).
    void on_reply_finished();
    // Bytes have arrived.
    void on_reply_readyRead();
    void on_timeoutTimer_timeout();

private:
    // Whether an event has to wait for the event loop: the machine is
    // running bytecode, or the connection is being opened.
    bool mustWait() const;
    void report(ConnectionState state);
    // Ends the request with an error from the event loop.
    void failLater();
    // Opens a connection to mUrl and writes the request.
    void send();
    QByteArray requestBytes() const;
    void dropSocket();
    // The socket of this connection closed or failed.
    void socketEnded(QTcpSocket* socket, bool failed);
    // Reads, parses and reports until nothing moves.
    void pump();
    // Reports what the parser has: -1 once the request has ended or moved
    // to another connection, 1 when body bytes were delivered, else 0.
    // `flush` delivers body bytes short of a full read buffer.
    int deliver(bool flush);
    // Follows the redirect the response head names, if any; true when the
    // request went on (or ended).
    bool redirected();

    HttpClient* mOwner;
    QTcpSocket* mSocket = nullptr;
    QTimer mTimer;
    TInt32 mTimeout = 0;
    // Most body bytes one report brings.
    int mRoom = 0;
    bool mClosed = false;
    bool mStarting = false;
    bool mTimedOut = false;
    bool mFailed = false;
    bool mEnded = false;
    bool mHeadReported = false;
    int mRedirects = 0;

    QUrl mUrl;
    QByteArray mMethod;
    QByteArray mOutgoing;
    QList<QPair<QByteArray, QByteArray>> mRequestHeaders;
    HttpResponseParser mParser;
};
