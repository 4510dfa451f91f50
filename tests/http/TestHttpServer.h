#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the HTTP tests, running in a
// thread of its own so that the client's event loop and the server never wait
// for each other. It records every request it reads and answers by path:
//
//   /echo...        200, "echo"
//   /chunks         200 with Content-Length 9: "aaa", "bbb", "ccc" 200 ms apart
//   /silent         reads the request and never answers
//   /reset          reads the request and resets the connection
//   /size/N         200 with N bytes (0, 1, ... 250, 0, ...), written as the
//                   socket drains
//   /redirect       302 to itself
//   /status/N       status N, reason "Custom Reason", header X-Test: yes,
//                   body "body"
//   /empty          204 without a body
//   /malformed      a status line that is no status line, then closes
//   /cut            a chunked body whose second chunk stops short, then closes
//   /cutlast        a chunked body without its last (empty) chunk, then closes
//   /cutsize        a chunked body cut inside a chunk size, then closes
//   /chunked        a whole chunked body "helloworld", then closes at once
//   /longhead       a header line longer than a client takes, connection kept
//   /to/N?LOCATION  status N with that Location (whatever follows the "?")
//   /hops/N         302 to /hops/N-1, and "echo" at /hops/0
//   /cutlength      5 of 100 bytes, then closes
//
// With a certificate and key it speaks TLS instead.
#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <memory>
#include <sys/socket.h>
#include <vector>

struct RecordedRequest {
    QByteArray method;
    QByteArray target;  // path and query
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const {
        for (const auto& h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
        return QByteArray();
    }
};

class TestHttpServerCore final : public QTcpServer {
public:
    QMutex lock;
    std::vector<RecordedRequest> recorded;
    QSslCertificate certificate;
    QSslKey key;

protected:
    void incomingConnection(qintptr descriptor) override {
        QTcpSocket* socket;
        if (!certificate.isNull()) {
            auto* ssl = new QSslSocket(this);
            ssl->setSocketDescriptor(descriptor);
            ssl->setLocalCertificate(certificate);
            ssl->setPrivateKey(key);
            ssl->startServerEncryption();
            socket = ssl;
        } else {
            socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
        }
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            for (;;) {
                const int end = buffer->indexOf("\r\n\r\n");
                if (end < 0) return;
                RecordedRequest r;
                const QList<QByteArray> lines = buffer->left(end).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                r.method = first.value(0);
                r.target = first.value(1);
                int length = 0;
                for (int i = 1; i < lines.size(); ++i) {
                    const int colon = lines[i].indexOf(':');
                    if (colon < 0) continue;
                    const QByteArray name = lines[i].left(colon).trimmed();
                    const QByteArray value = lines[i].mid(colon + 1).trimmed();
                    r.headers.append({name, value});
                    if (name.compare("content-length", Qt::CaseInsensitive) == 0) length = value.toInt();
                }
                if (buffer->size() < end + 4 + length) return;
                r.body = buffer->mid(end + 4, length);
                buffer->remove(0, end + 4 + length);
                {
                    QMutexLocker locked(&lock);
                    recorded.push_back(r);
                }
                answer(socket, r.target);
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    static QByteArray head(int status, const QByteArray& reason, const QByteArray& extra, qint64 length) {
        return "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\n" + extra +
               "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
    }

    void answer(QTcpSocket* socket, const QByteArray& target) {
        if (target.startsWith("/echo")) {
            socket->write(head(200, "OK", "", 4) + "echo");
        } else if (target == "/chunks") {
            socket->write(head(200, "OK", "", 9) + "aaa");
            QTimer::singleShot(200, socket, [socket] { socket->write("bbb"); });
            QTimer::singleShot(400, socket, [socket] { socket->write("ccc"); });
        } else if (target == "/silent") {
        } else if (target == "/reset") {
            // A zero linger time makes closing send a reset.
            const linger reset{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            socket->abort();
        } else if (target.startsWith("/size/")) {
            sendSized(socket, target.mid(6).toLongLong());
        } else if (target == "/redirect") {
            socket->write(head(302, "Found", "Location: /redirect\r\n", 0));
        } else if (target.startsWith("/status/")) {
            socket->write(head(target.mid(8).toInt(), "Custom Reason", "X-Test: yes\r\n", 4) + "body");
        } else if (target == "/empty") {
            socket->write("HTTP/1.1 204 No Content\r\nX-Test: empty\r\n\r\n");
        } else if (target == "/malformed") {
            socket->write("HTTP/1.1 two hundred\r\n\r\nnonsense");
            socket->disconnectFromHost();
        } else if (target == "/cut") {
            socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n20\r\nshort");
            socket->disconnectFromHost();
        } else if (target == "/cutlast" || target == "/cutsize" || target == "/chunked") {
            static const QByteArray whole = "5\r\nhello\r\n5\r\nworld\r\n0\r\n\r\n";
            const int length = target == "/cutlast" ? whole.indexOf("0\r\n") : target == "/cutsize" ? 12 : whole.size();
            socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + whole.left(length));
            socket->disconnectFromHost();
        } else if (target == "/longhead") {
            socket->write("HTTP/1.1 200 OK\r\nX-Long: " + QByteArray(100000, 'a') + "\r\nContent-Length: 0\r\n\r\n");
        } else if (target.startsWith("/to/")) {
            const int query = target.indexOf('?');
            socket->write(head(target.mid(4, query - 4).toInt(), "Moved", "Location: " + target.mid(query + 1) + "\r\n", 0));
        } else if (target.startsWith("/hops/")) {
            const int left = target.mid(6).toInt();
            if (left > 0) socket->write(head(302, "Found", "Location: /hops/" + QByteArray::number(left - 1) + "\r\n", 0));
            else socket->write(head(200, "OK", "", 4) + "echo");
        } else if (target == "/cutlength") {
            socket->write(head(200, "OK", "", 100) + "short");
            socket->disconnectFromHost();
        } else {
            socket->write(head(404, "Not Found", "", 0));
        }
    }

    // Writes `size` bytes in blocks, each when the previous ones have drained.
    static void sendSized(QTcpSocket* socket, qint64 size) {
        socket->write(head(200, "OK", "", size));
        auto left = std::make_shared<qint64>(size);
        auto offset = std::make_shared<qint64>(0);
        auto more = [socket, left, offset] {
            static const QByteArray block = [] {
                QByteArray b(251 * 1024, '\0');
                for (int i = 0; i < b.size(); ++i) b[i] = char(i % 251);
                return b;
            }();
            while (*left > 0 && socket->bytesToWrite() < 4 * block.size()) {
                const qint64 start = *offset % 251;
                const qint64 n = std::min<qint64>(*left, block.size() - 251);
                socket->write(block.constData() + start, n);
                *left -= n;
                *offset += n;
            }
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }
};

class TestHttpServer {
public:
    explicit TestHttpServer(const QSslCertificate& certificate = QSslCertificate(), const QSslKey& key = QSslKey()) {
        mThread.start();
        mCore = new TestHttpServerCore;
        mCore->certificate = certificate;
        mCore->key = key;
        mCore->moveToThread(&mThread);
        QMetaObject::invokeMethod(
            mCore, [this] { mCore->listen(QHostAddress::LocalHost, 0); }, Qt::BlockingQueuedConnection);
        mPort = mCore->serverPort();
    }
    ~TestHttpServer() {
        QMetaObject::invokeMethod(
            mCore, [this] { delete mCore; }, Qt::BlockingQueuedConnection);
        mThread.quit();
        mThread.wait();
    }
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    quint16 port() const { return mPort; }
    std::string url(const char* path, const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(mPort) + path;
    }
    std::vector<RecordedRequest> requests() {
        QMutexLocker locked(&mCore->lock);
        return mCore->recorded;
    }

private:
    QThread mThread;
    TestHttpServerCore* mCore;
    quint16 mPort = 0;
};
