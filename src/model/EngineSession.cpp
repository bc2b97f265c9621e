#include "model/EngineSession.h"

#include "core/BuildSettings.h"

#include <QCoreApplication>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QThread>
#include <QTimer>

namespace scrivlet {

namespace {

// Takes no cookie and offers none.
class NoCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

bool answeredByServer(const QNetworkReply& reply)
{
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    // Qt turns an HTTP error status into one of these codes; the response itself arrived.
    const int code = reply.error();
    return (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError)
        || (code >= QNetworkReply::ProtocolInvalidOperationError
            && code <= QNetworkReply::ProtocolInvalidOperationError)
        || (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError);
}

} // namespace

QNetworkAccessManager& engineSession()
{
    static QPointer<QNetworkAccessManager> session;
    Q_ASSERT(QCoreApplication::instance());
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!session) {
        session = new QNetworkAccessManager(QCoreApplication::instance());
        session->setCookieJar(new NoCookieJar(session));
        session->setCache(nullptr);
        session->setStrictTransportSecurityEnabled(false);
        session->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    }
    return *session;
}

// Keeps the clocks of one transfer and is the context of every connection made for it, so that
// destroying it silences them all.
class EngineTransfer::Watch : public QObject
{
public:
    QTimer idle;
    QTimer whole;
    bool timedOut = false;
    bool cancelled = false;
};

EngineTransfer::EngineTransfer(
    QNetworkRequest request, const QByteArray& verb, const QByteArray& body, const CancelToken& token)
    : m_watch(std::make_unique<Watch>())
{
    const int idleMilliseconds
        = request.transferTimeout() > 0 ? request.transferTimeout() : int(engineRequestTimeout.count());
    // Our own clocks keep the time: Qt's transfer timeout would end the reply as if cancelled.
    request.setTransferTimeout(0);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("Scrivlet/") + build::version);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    m_reply = engineSession().sendCustomRequest(request, verb, body);

    Watch* watch = m_watch.get();
    QNetworkReply* reply = m_reply;
    const auto runOutOfTime = [watch, reply] {
        if (reply->isFinished())
            return;
        watch->timedOut = true;
        reply->abort();
    };
    for (QTimer* timer : {&watch->idle, &watch->whole}) {
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, watch, runOutOfTime);
    }
    watch->idle.start(idleMilliseconds);
    watch->whole.start(engineResourceTimeout);
    const auto restartIdle = [watch] { watch->idle.start(); };
    QObject::connect(reply, &QNetworkReply::readyRead, watch, restartIdle);
    QObject::connect(reply, &QNetworkReply::downloadProgress, watch, restartIdle);
    QObject::connect(reply, &QNetworkReply::uploadProgress, watch, restartIdle);
    QObject::connect(reply, &QNetworkReply::finished, watch, [watch] {
        watch->idle.stop();
        watch->whole.stop();
    });
    token.onCancel(watch, [watch, reply] {
        if (reply->isFinished())
            return;
        watch->cancelled = true;
        reply->abort();
    });
}

EngineTransfer::~EngineTransfer()
{
    m_watch.reset();
    if (!m_reply)
        return;
    if (!m_reply->isFinished())
        m_reply->abort();
    m_reply->deleteLater();
}

EngineTransfer::ReadableAwaiter EngineTransfer::readable()
{
    return ReadableAwaiter(*this);
}

QCoro::Task<QByteArray> EngineTransfer::readBody(qsizetype limit)
{
    QByteArray body;
    while (body.size() <= limit && co_await readable())
        body += m_reply->readAll();
    co_return body;
}

std::optional<int> EngineTransfer::status() const
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

std::optional<StreamFailure> EngineTransfer::failure() const
{
    if (m_watch->cancelled)
        return StreamFailure(StreamCancelled());
    if (!m_reply->isFinished() || m_reply->error() == QNetworkReply::NoError || answeredByServer(*m_reply))
        return std::nullopt;
    return StreamFailure(TransportError {
        .networkError = m_reply->error(),
        .timedOut = m_watch->timedOut,
        .message = m_watch->timedOut ? QStringLiteral("The request timed out.") : m_reply->errorString(),
    });
}

EngineTransfer::ReadableAwaiter::~ReadableAwaiter()
{
    QObject::disconnect(m_readyRead);
    QObject::disconnect(m_finished);
}

bool EngineTransfer::ReadableAwaiter::await_ready() const
{
    const QNetworkReply& reply = m_transfer.reply();
    return reply.bytesAvailable() > 0 || reply.isFinished();
}

void EngineTransfer::ReadableAwaiter::await_suspend(std::coroutine_handle<> waiting)
{
    m_waiting = waiting;
    QNetworkReply* reply = m_transfer.m_reply;
    QObject* context = m_transfer.m_watch.get();
    m_readyRead = QObject::connect(reply, &QNetworkReply::readyRead, context, [this] { resume(); });
    m_finished = QObject::connect(reply, &QNetworkReply::finished, context, [this] { resume(); });
}

bool EngineTransfer::ReadableAwaiter::await_resume() const
{
    return m_transfer.reply().bytesAvailable() > 0;
}

void EngineTransfer::ReadableAwaiter::resume()
{
    QObject::disconnect(m_readyRead);
    QObject::disconnect(m_finished);
    std::exchange(m_waiting, nullptr).resume();
}

} // namespace scrivlet
