#include "HTTPConnectionInstance.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include "ErrorHandling.h"
#include "Heap.h"
#include "HttpClient.h"
#include "HttpObjects.h"

HTTPConnectionInstance::HTTPConnectionInstance(HttpClient* owner)
    : mOwner(owner), mManager(new QNetworkAccessManager(this)) {
    mTimer.setSingleShot(true);
    connect(&mTimer, &QTimer::timeout, this, &HTTPConnectionInstance::on_timeoutTimer_timeout);
}

HTTPConnectionInstance::~HTTPConnectionInstance() = default;

void HTTPConnectionInstance::start(HttpRequest& request, VMHeap& heap) {
    MCB_ASSERT(!mReply);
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
    if (!readable) {
        // Nothing is sent for a form whose stream cannot be read.
        QTimer::singleShot(0, this, [this] {
            if (!mClosed && !deferred(&HTTPConnectionInstance::on_reply_finished)) report(ConnectionState::Error);
        });
        return;
    }

    QUrl url(request.url.toQString());
    if (url.path().isEmpty()) url.setPath(QStringLiteral("/"));
    if (request.port != HttpRequest::kDefaultPort) url.setPort(request.port);
    if (form && !form->isMultipart()) url.setQuery(QString::fromLatin1(query));

    QNetworkRequest networkRequest(url);
    for (const HttpTransactionBase::Header& header : request.headers())
        networkRequest.setRawHeader(header.name.toQString().toLatin1(), header.value.toQString().toLatin1());
    // A body without a type goes as the network layer would send it anyway,
    // without the warning it writes to standard error, where the headless
    // runner's log lines go.
    if (!mOutgoing.isEmpty() && !networkRequest.hasRawHeader("Content-Type"))
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    mReply = mOutgoing.isEmpty() ? mManager->get(networkRequest) : mManager->post(networkRequest, mOutgoing);
    mReply->setReadBufferSize(qMax(0, request.readBufferSize));
    connect(mReply, &QNetworkReply::finished, this, &HTTPConnectionInstance::on_reply_finished);
    connect(mReply, &QNetworkReply::readyRead, this, &HTTPConnectionInstance::on_reply_readyRead);
    mTimeout = qMax(0, request.timeout);
    mTimer.start(mTimeout);
}

void HTTPConnectionInstance::close() {
    if (mClosed) return;
    mClosed = true;
    mOwner = nullptr;
    mTimer.stop();
    if (mReply) {
        disconnect(mReply, nullptr, this, nullptr);
        mReply->abort();
    }
    deleteLater();
}

qint64 HTTPConnectionInstance::available() const {
    return mReply ? mReply->bytesAvailable() : 0;
}

QByteArray HTTPConnectionInstance::readAvailable() {
    return mReply ? mReply->readAll() : QByteArray();
}

bool HTTPConnectionInstance::deferred(void (HTTPConnectionInstance::*slot)()) {
    if (!mOwner || !mOwner->machineBusy()) return false;
    QTimer::singleShot(0, this, slot);
    return true;
}

void HTTPConnectionInstance::report(ConnectionState state) {
    if (mOwner) mOwner->report(this, state);
}

void HTTPConnectionInstance::takeHeaders() {
    mHeaders = mReply->rawHeaderPairs();
    mReasonPhrase = mReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    mStatusCode = mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    mHeadersTaken = true;
}

void HTTPConnectionInstance::on_reply_readyRead() {
    if (mClosed || mTimedOut || !mReply || deferred(&HTTPConnectionInstance::on_reply_readyRead)) return;
    if (!mHeadersTaken) {
        takeHeaders();
        report(ConnectionState::HeadersAvailable);
        if (mClosed) return;
        mTimer.start(mTimeout);
    } else if (available() == 0) {
        // A repeated signal whose bytes an earlier run took.
        return;
    }
    report(ConnectionState::DataAvailable);
    if (!mClosed) mTimer.start(mTimeout);
}

void HTTPConnectionInstance::on_reply_finished() {
    if (mClosed || mTimedOut || deferred(&HTTPConnectionInstance::on_reply_finished)) return;
    if (!mReply) {
        report(ConnectionState::Error);
        return;
    }
    // A reply without a body has had no readyRead: its headers and status
    // are delivered before it finishes.
    if (!mHeadersTaken && mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        takeHeaders();
        report(ConnectionState::HeadersAvailable);
        if (mClosed) return;
    }
    if (mHeadersTaken && available() > 0) {
        report(ConnectionState::DataAvailable);
        if (mClosed) return;
    }
    report(mReply->error() != QNetworkReply::NoError ? ConnectionState::Error : ConnectionState::Finished);
}

void HTTPConnectionInstance::on_timeoutTimer_timeout() {
    if (mClosed || deferred(&HTTPConnectionInstance::on_timeoutTimer_timeout)) return;
    mTimedOut = true;
    report(ConnectionState::TimedOut);
}
