#include "HTTPConnectionInstance.h"

#include <QPointer>
#include <QSslSocket>
#include <QString>
#include <QTcpSocket>

#include "ErrorHandling.h"
#include "Heap.h"
#include "HttpClient.h"
#include "HttpObjects.h"

namespace {

// Input read from the socket at once. More is read while the parser holds
// no more than a head may take, so a line too long for one is always seen.
constexpr int kInputBlock = 64 * 1024;
// What the socket may hold unread; beyond it the server waits.
constexpr qint64 kSocketBuffer = 256 * 1024;
// Most body bytes one report brings when the request sets no read buffer size.
constexpr int kUnboundedRoom = 1024 * 1024;

bool named(const QByteArray& name, const char* wanted) {
    return name.compare(wanted, Qt::CaseInsensitive) == 0;
}

void removeHeaders(QList<QPair<QByteArray, QByteArray>>& headers, const char* name) {
    for (int i = headers.size() - 1; i >= 0; --i)
        if (named(headers[i].first, name)) headers.removeAt(i);
}

// A header name or value as sent: 8-bit text without line ends, which would
// start a header (or a body) of their own.
QByteArray onOneLine(const OString& text) {
    QByteArray bytes = text.toQString().toLatin1();
    bytes.replace('\r', ' ').replace('\n', ' ');
    return bytes;
}

int defaultPort(const QUrl& url) {
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

}  // namespace

HTTPConnectionInstance::HTTPConnectionInstance(HttpClient* owner) : mOwner(owner) {
    mTimer.setSingleShot(true);
    connect(&mTimer, &QTimer::timeout, this, &HTTPConnectionInstance::on_timeoutTimer_timeout);
}

HTTPConnectionInstance::~HTTPConnectionInstance() = default;

void HTTPConnectionInstance::start(HttpRequest& request, VMHeap& heap) {
    MCB_ASSERT(!mSocket && mUrl.isEmpty());
    HttpForm* form = request.form ? heap.object<HttpForm>(request.form, GC_CODE_NATIVE) : nullptr;
    QByteArray query;
    bool readable = true;
    if (form) {
        readable = form->buildBody();
        const bool multipart = form->isMultipart();
        request.set(OString("Content-Type"), multipart ? OString("multipart/form-data; boundary=") +
                                                             OString::fromQString(QString::fromLatin1(form->boundary()))
                                                       : OString("application/x-www-form-urlencoded"));
        mOutgoing = form->body();
        if (!multipart && readable) readable = form->urlEncoded(query);
    } else {
        mOutgoing = request.body;
    }
    mTimeout = qMax(0, request.timeout);
    mRoom = request.readBufferSize > 0 ? request.readBufferSize : kUnboundedRoom;
    mTimer.start(mTimeout);
    if (!readable) {
        // Nothing is sent for a form whose stream cannot be read.
        failLater();
        return;
    }

    mUrl = QUrl(request.url.toQString());
    if (request.port != HttpRequest::kDefaultPort) mUrl.setPort(request.port);
    if (form && !form->isMultipart()) mUrl.setQuery(QString::fromLatin1(query));
    bool typed = false;
    for (const HttpTransactionBase::Header& header : request.headers()) {
        const QByteArray name = onOneLine(header.name);
        typed = typed || named(name, "Content-Type");
        mRequestHeaders.append(qMakePair(name, onOneLine(header.value)));
    }
    if (!mOutgoing.isEmpty() && !typed) mRequestHeaders.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    mMethod = mOutgoing.isEmpty() ? "GET" : "POST";
    send();
}

void HTTPConnectionInstance::send() {
    // A fresh response each time: what an earlier hop read is no answer.
    mParser = HttpResponseParser();
    mHeadReported = false;
    const QString scheme = mUrl.scheme().toLower();
    const bool tls = scheme == QLatin1String("https");
    if (!mUrl.isValid() || mUrl.host().isEmpty() || (scheme != QLatin1String("http") && !tls) ||
        (tls && !QSslSocket::supportsSsl())) {
        failLater();
        return;
    }
    // Signals the socket gives while it starts wait for the event loop.
    mStarting = true;
    QSslSocket* secure = tls ? new QSslSocket(this) : nullptr;
    mSocket = secure ? secure : new QTcpSocket(this);
    mSocket->setReadBufferSize(kSocketBuffer);
    QPointer<QTcpSocket> socket(mSocket);
    connect(mSocket, &QTcpSocket::readyRead, this, &HTTPConnectionInstance::on_reply_readyRead);
    connect(mSocket, &QTcpSocket::disconnected, this, [this, socket] { socketEnded(socket, false); });
    connect(mSocket, &QAbstractSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        socketEnded(socket, error != QAbstractSocket::RemoteHostClosedError);
    });
    const quint16 port = quint16(mUrl.port(defaultPort(mUrl)));
    if (secure) secure->connectToHostEncrypted(mUrl.host(), port);
    else mSocket->connectToHost(mUrl.host(), port);
    mSocket->write(requestBytes());
    mStarting = false;
}

QByteArray HTTPConnectionInstance::requestBytes() const {
    QByteArray target = mUrl.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (mUrl.hasQuery()) target += '?' + mUrl.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = mUrl.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    if (mUrl.port(defaultPort(mUrl)) != defaultPort(mUrl)) host += ':' + QByteArray::number(mUrl.port());

    QByteArray out = mMethod + ' ' + target + " HTTP/1.1\r\n";
    bool hostGiven = false, authorizationGiven = false;
    QByteArray given;
    for (const auto& header : mRequestHeaders) {
        // The framing of the request is the connection's own.
        if (named(header.first, "Content-Length") || named(header.first, "Transfer-Encoding") ||
            named(header.first, "Connection"))
            continue;
        hostGiven = hostGiven || named(header.first, "Host");
        authorizationGiven = authorizationGiven || named(header.first, "Authorization");
        given += header.first + ": " + header.second + "\r\n";
    }
    if (!hostGiven) out += "Host: " + host + "\r\n";
    out += given;
    // A user name in the URL is sent as basic credentials, unless the
    // application gave its own.
    if (!authorizationGiven && !mUrl.userName().isEmpty())
        out += "Authorization: Basic " + (mUrl.userName() + ':' + mUrl.password()).toUtf8().toBase64() + "\r\n";
    if (mMethod != "GET") out += "Content-Length: " + QByteArray::number(mOutgoing.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out + mOutgoing;
}

void HTTPConnectionInstance::dropSocket() {
    if (!mSocket) return;
    disconnect(mSocket, nullptr, this, nullptr);
    mSocket->abort();
    mSocket->deleteLater();
    mSocket = nullptr;
}

void HTTPConnectionInstance::close() {
    if (mClosed) return;
    mClosed = true;
    mOwner = nullptr;
    mTimer.stop();
    dropSocket();
    deleteLater();
}

bool HTTPConnectionInstance::mustWait() const {
    return mStarting || (mOwner && mOwner->machineBusy());
}

void HTTPConnectionInstance::report(ConnectionState state) {
    if (mOwner) mOwner->report(this, state);
}

void HTTPConnectionInstance::failLater() {
    dropSocket();
    mFailed = true;
    QTimer::singleShot(0, this, &HTTPConnectionInstance::on_reply_finished);
}

void HTTPConnectionInstance::pump() {
    for (;;) {
        bool moved = false;
        if (mSocket && mParser.buffered() <= HttpResponseParser::kMaxHeadSize && mSocket->bytesAvailable() > 0) {
            mParser.feed(mSocket->read(kInputBlock));
            moved = true;
            // The timeout measures inactivity, not the whole transfer.
            if (!mEnded) mTimer.start(mTimeout);
        }
        moved = mParser.parse(mRoom) || moved;
        const int delivered = deliver(!moved);
        if (delivered < 0 || (delivered == 0 && !moved)) return;
    }
}

int HTTPConnectionInstance::deliver(bool flush) {
    if (!mHeadReported && mParser.headComplete()) {
        mHeadReported = true;
        if (redirected()) return -1;
        report(ConnectionState::HeadersAvailable);
        if (mClosed) return -1;
    }
    int delivered = 0;
    const bool last = mParser.done() || mParser.failed();
    if (mParser.bodyAvailable() > 0 && (flush || last || mParser.bodyAvailable() >= mRoom)) {
        report(ConnectionState::DataAvailable);
        if (mClosed) return -1;
        delivered = 1;
    }
    if (!last) return delivered;
    // An HTTP error status ends with the error state, its body delivered.
    const bool success = mParser.done() && mParser.statusCode() < 400;
    dropSocket();
    report(success ? ConnectionState::Finished : ConnectionState::Error);
    return -1;
}

bool HTTPConnectionInstance::redirected() {
    const int status = mParser.statusCode();
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return false;
    const QByteArray location = mParser.header("Location");
    if (location.isEmpty()) return false;
    const QUrl next = mUrl.resolved(QUrl::fromEncoded(location));
    const QString scheme = next.scheme().toLower();
    dropSocket();
    if (++mRedirects > kMaxRedirects || !next.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        (scheme == QLatin1String("http") && mUrl.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)) {
        // A loop, or a way to somewhere a request may not go.
        report(ConnectionState::Error);
        return true;
    }
    if (status == 303 || (status != 307 && status != 308 && mMethod == "POST")) {
        mMethod = "GET";
        mOutgoing.clear();
        removeHeaders(mRequestHeaders, "Content-Type");
    }
    // Credentials stay with the site they were meant for.
    if (!sameOrigin(mUrl, next)) {
        removeHeaders(mRequestHeaders, "Authorization");
        removeHeaders(mRequestHeaders, "Cookie");
        removeHeaders(mRequestHeaders, "Host");
    }
    mUrl = next;
    mTimer.start(mTimeout);
    send();
    return true;
}

void HTTPConnectionInstance::on_reply_readyRead() {
    if (mClosed || mTimedOut || mEnded || !mSocket) return;
    if (mustWait()) {
        QTimer::singleShot(0, this, &HTTPConnectionInstance::on_reply_readyRead);
        return;
    }
    pump();
}

void HTTPConnectionInstance::socketEnded(QTcpSocket* socket, bool failed) {
    if (mClosed || mTimedOut || mEnded || !mSocket || socket != mSocket) return;
    if (mustWait()) {
        // The socket may be gone by the time the loop comes back to it.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(0, this, [this, guarded, failed] {
            if (guarded) socketEnded(guarded, failed);
        });
        return;
    }
    mFailed = mFailed || failed;
    on_reply_finished();
}

void HTTPConnectionInstance::on_reply_finished() {
    if (mClosed || mTimedOut || mEnded) return;
    if (mustWait()) {
        QTimer::singleShot(0, this, &HTTPConnectionInstance::on_reply_finished);
        return;
    }
    // What the socket still holds is read before the end is judged: the
    // bytes that arrived are delivered, then whether the response was
    // complete.
    mEnded = true;
    mParser.connectionEnded(!mFailed);
    pump();
}

void HTTPConnectionInstance::on_timeoutTimer_timeout() {
    if (mClosed || mTimedOut) return;
    if (mustWait()) {
        QTimer::singleShot(0, this, &HTTPConnectionInstance::on_timeoutTimer_timeout);
        return;
    }
    mTimedOut = true;
    report(ConnectionState::TimedOut);
}
