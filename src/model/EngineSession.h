#pragma once

#include "core/CancelToken.h"
#include "model/TextEngine.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <limits>
#include <memory>
#include <optional>

namespace scrivlet {

// The longest wait for more data of a request (unless the request sets a shorter one), and the
// longest a whole request may take.
inline constexpr std::chrono::milliseconds engineRequestTimeout {60'000};
inline constexpr std::chrono::milliseconds engineResourceTimeout {300'000};

// The one HTTP client of the cloud engines and the model listings, made on first use on the main
// thread and kept for the life of the application object. It writes nothing to disk: no cache, and
// cookies are neither kept nor sent. Redirects are followed only within the same scheme, host and
// port, so a key in a header never travels to another server.
QNetworkAccessManager& engineSession();

// One request through engineSession, owned by the coroutine frame that reads it:
//
//     EngineTransfer transfer(request, "POST", body, token);
//     while (co_await transfer.readable()) {
//         process(transfer.reply().readAll());
//     }
//     if (auto failure = transfer.failure()) …
//
// It adds the User-Agent "Scrivlet/<version>" and keeps the timeouts: the request's
// transferTimeout() (engineRequestTimeout when unset) is the longest wait for more data, and
// engineResourceTimeout bounds the whole transfer. A transfer that ran out of time fails with a
// TransportError whose `timedOut` is set. When `token` is cancelled, or the transfer is destroyed
// before it finished (the reading stream was dropped), the request is aborted at once.
class EngineTransfer
{
public:
    EngineTransfer(QNetworkRequest request, const QByteArray& verb, const QByteArray& body, const CancelToken& token);
    ~EngineTransfer();
    EngineTransfer(const EngineTransfer&) = delete;
    EngineTransfer& operator=(const EngineTransfer&) = delete;

    QNetworkReply& reply() const { return *m_reply; }

    // Waits until the reply has bytes to read (true) or has finished with nothing left to read
    // (false).
    class ReadableAwaiter;
    ReadableAwaiter readable();

    // Reads the rest of the body, stopping once more than `limit` bytes were read. Bytes that are
    // already waiting may be read beyond it; callers that need an exact bound cut the result.
    QCoro::Task<QByteArray> readBody(qsizetype limit = std::numeric_limits<qsizetype>::max());

    // The response's HTTP status, once its head has arrived; none before and for other schemes.
    std::optional<int> status() const;

    // Why the transfer ended other than with a response: StreamCancelled when the token or the
    // owner ended it, else the transport error. None while it runs and when the server answered,
    // whatever the status (an HTTP error is the caller's to read from status() and the body).
    std::optional<StreamFailure> failure() const;

private:
    class Watch;

    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<Watch> m_watch;
};

class EngineTransfer::ReadableAwaiter
{
public:
    explicit ReadableAwaiter(EngineTransfer& transfer)
        : m_transfer(transfer)
    { }
    ~ReadableAwaiter();

    bool await_ready() const;
    void await_suspend(std::coroutine_handle<> waiting);
    bool await_resume() const;

private:
    void resume();

    EngineTransfer& m_transfer;
    std::coroutine_handle<> m_waiting;
    QMetaObject::Connection m_readyRead;
    QMetaObject::Connection m_finished;
};

} // namespace scrivlet
