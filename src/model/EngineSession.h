#pragma once

#include "core/CancelToken.h"
#include "model/TextEngine.h"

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

// One HTTP/1.1 request of the cloud engines and the model listings, on a connection of its own
// (QTcpSocket, or QSslSocket with Qt's default certificate checks for https), owned by the
// coroutine frame that reads it:
//
//     EngineTransfer transfer(request, "POST", body, token);
//     while (co_await transfer.readable()) {
//         process(transfer.readAll());
//     }
//     if (auto failure = transfer.failure()) …
//
// The request's URL and raw headers are sent in their order, with "User-Agent: Scrivlet/<version>";
// nothing is cached and no cookie is kept or sent. Redirects are followed only within the same
// scheme, host and port, so a key in a header never travels to another server; a redirect elsewhere
// is the answer. The body is read only as fast as the caller takes it: the socket's read buffer is
// bounded, so a fast server waits for a slow reader and memory stays constant.
//
// The request's transferTimeout() (engineRequestTimeout when unset) is the longest wait for more
// data, and `totalLimit` (engineResourceTimeout unless a caller needs less) bounds the whole
// transfer. A transfer that ran out of time fails with a TransportError whose `timedOut` is set,
// and `wholeTransfer` too when it was the total limit. When `token` is cancelled, or the transfer is
// destroyed before it finished (the reading stream was dropped), the connection is closed at once.
class EngineTransfer
{
public:
    EngineTransfer(QNetworkRequest request, const QByteArray& verb, const QByteArray& body, const CancelToken& token,
        std::chrono::milliseconds totalLimit = engineResourceTimeout);
    ~EngineTransfer();
    EngineTransfer(const EngineTransfer&) = delete;
    EngineTransfer& operator=(const EngineTransfer&) = delete;

    // Waits until body bytes are ready to read (true) or the transfer has finished with nothing
    // left to read (false).
    class ReadableAwaiter;
    ReadableAwaiter readable();

    // Takes the body bytes that are ready.
    QByteArray readAll();

    // Reads the rest of the body, stopping once more than `limit` bytes were read. Bytes that are
    // already waiting may be read beyond it; callers that need an exact bound cut the result.
    QCoro::Task<QByteArray> readBody(qsizetype limit = std::numeric_limits<qsizetype>::max());

    // The response's HTTP status, once its head has arrived; none before.
    std::optional<int> status() const;

    // Why the transfer ended other than with a response: StreamCancelled when the token or the
    // owner ended it, else the transport error (its `networkError` a QNetworkReply::NetworkError).
    // None while it runs and when the server answered, whatever the status (an HTTP error is the
    // caller's to read from status() and the body).
    std::optional<StreamFailure> failure() const;

private:
    class Exchange;

    std::unique_ptr<Exchange> m_exchange;
};

class EngineTransfer::ReadableAwaiter
{
public:
    explicit ReadableAwaiter(Exchange& exchange);
    ~ReadableAwaiter();

    bool await_ready() const;
    void await_suspend(std::coroutine_handle<> waiting);
    bool await_resume() const;

private:
    QPointer<Exchange> m_exchange;
    std::coroutine_handle<> m_waiting;
};

} // namespace scrivlet
