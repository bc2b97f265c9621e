#pragma once

#include "core/CancelToken.h"
#include "core/Expected.h"
#include "model/EngineError.h"
#include "model/EngineSession.h"
#include "model/TextEngine.h"

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <memory>

namespace scrivlet {

// What both cloud dialects share: building the endpoint, checking the response status, turning
// failures into the stream's last item, and the streamed exchange itself.

// The base URL trimmed of "/" and " " at both ends.
QString trimmedBaseUrl(const QString& baseUrl);

// The URL `text` spells when it is an http or https URL with a host.
std::optional<QUrl> webUrl(const QString& text);

// The trimmed base URL followed by `path`. It must form an http or https URL; anything else is
// EngineError::badUrl with `baseUrl` as the user stored it.
Expected<QUrl, EngineError> endpointUrl(const QString& baseUrl, QStringView path);

// The host an unreachable error names: the URL's host, percent-encoded, or the text itself when it
// is not a URL with a host.
QString hostForErrors(const QString& baseUrl);

// One request ready to send.
struct CloudRequest
{
    QNetworkRequest request;
    QByteArray body;
    // The longest the whole exchange may take.
    std::chrono::milliseconds totalLimit = engineResourceTimeout;
};

// Passes a response whose status is 200–299 (or that is not HTTP). Otherwise reads at most 16,385
// bytes of the body and returns EngineError::http with the status, the body's message and
// `provider`. Waits for the response head first; a transfer that fails before it passes, and the
// failure is the caller's to read.
QCoro::Task<std::optional<EngineError>> checkResponse(EngineTransfer& transfer, const QString& provider);

// How a failure ends a stream or a listing: a cancellation stays one, an EngineError stays itself,
// a connectivity failure becomes EngineError::unreachable(`host`, `isLocalServer`), and any other
// transport error passes unchanged.
StreamFailure engineFailure(const StreamFailure& failure, const QString& host, bool isLocalServer);

// What a reply whose body ended before the dialect's end marker fails with: the server was reached,
// but what came is no whole reply.
EngineError replyStoppedEarly(const QString& provider);
// What a reply still coming when the whole exchange's time ran out fails with.
EngineError replyTookTooLong(const QString& provider);

// How a failure ends a reply the server had begun to send (its status had come): a server that
// answered was reached, so a transfer broken off or out of time is never called unreachable. A
// cancellation stays one; a transfer past its total limit is replyTookTooLong, any other
// connectivity failure replyStoppedEarly; anything else passes unchanged.
StreamFailure replyFailure(const StreamFailure& failure, const QString& provider);

// Reads one dialect's event stream line by line.
class CloudReplyReader
{
public:
    struct Step
    {
        std::optional<QString> piece; // delivered at once
        bool stop = false; // the reply is complete; later lines are not read
        std::optional<EngineError> error; // ends the stream
    };

    virtual ~CloudReplyReader() = default;
    virtual Step takeLine(QByteArrayView line) = 0;

    // After the last line: EngineError::emptyReply when no text came, else EngineError::truncated
    // when the service said it stopped at its token limit, else none.
    std::optional<EngineError> endOfReply() const;
    // Whether the service said the reply was complete (its dialect's end marker came). A body
    // that ends without it was cut off: whatever came is no whole reply.
    bool saidItEnded() const { return m_saidItEnded; }

protected:
    bool m_receivedAny = false;
    bool m_stoppedAtLimit = false;
    bool m_saidItEnded = false;
};

// Who answers, for the errors of one exchange. (It has a constructor because GCC 12 destroys a
// braced aggregate argument of a coroutine twice.)
struct CloudPeer
{
    CloudPeer(QString provider, QString host, bool isLocalServer)
        : provider(std::move(provider))
        , host(std::move(host))
        , isLocalServer(isLocalServer)
    { }

    QString provider; // the provider in EngineError::http
    QString host; // the host in EngineError::unreachable
    bool isLocalServer = false;
};

// Sends `request` through the engine session, checks the status, hands every line of the body to
// `reader` as it arrives and yields its pieces. The body ends the last line and closes an event still
// open; a body that ends before the reader saw its dialect's end marker is replyStoppedEarly. A
// failure before the answer is engineFailure's, one after it replyFailure's. Cancelling `token`, or
// dropping the stream, aborts the request.
TextStream streamCloudReply(Expected<CloudRequest, EngineError> request, std::unique_ptr<CloudReplyReader> reader,
    CloudPeer peer, CancelToken token);

} // namespace scrivlet
