/*
 * Runs one streamed request to a cloud service, from checking its address to the last item.
 * streamCloudReply() posts the request, lets checkResponse() turn a refusal into an error, then
 * splits the body into lines for a CloudReplyReader, which knows the service's format. Text goes
 * out as it arrives, so a failure found later follows text already delivered, as the last item.
 * The helpers word a transport failure by whether the server had answered yet.
 */
#include "engines/CloudExchange.h"

#include "model/Connectivity.h"
#include "model/ErrorBody.h"
#include "model/SSEParser.h"

#include <QNetworkReply>

namespace scrivlet {

namespace {

constexpr qsizetype errorBodyLimit = 16'384;

bool isTrimmedCharacter(QChar character)
{
    return character == u'/' || character == u' ';
}

} // namespace

// Lets a path that begins with a slash be appended without doubling it: " host/v1/ " becomes
// "host/v1". For a text of only slashes and spaces, start reaches the end, the second loop does
// not run, and the result is empty.
QString trimmedBaseUrl(const QString& baseUrl)
{
    qsizetype start = 0;
    qsizetype end = baseUrl.size();
    while (start < end && isTrimmedCharacter(baseUrl[start]))
        ++start;
    while (end > start && isTrimmedCharacter(baseUrl[end - 1]))
        --end;
    return baseUrl.sliced(start, end - start);
}

std::optional<QUrl> webUrl(const QString& text)
{
    // Strict mode rejects a malformed address instead of repairing it. QUrl gives the scheme in
    // lower case, so "HTTP" passes the comparison too.
    const QUrl url(text, QUrl::StrictMode);
    // Only the web's schemes: the session would also open file: and data: addresses.
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

Expected<QUrl, EngineError> endpointUrl(const QString& baseUrl, QStringView path)
{
    if (std::optional<QUrl> url = webUrl(trimmedBaseUrl(baseUrl) + path.toString()))
        return *url;
    // Carries the address as it was entered, not the trimmed one with the path.
    return EngineError::badUrl(baseUrl);
}

QString hostForErrors(const QString& baseUrl)
{
    const QUrl url(baseUrl, QUrl::StrictMode);
    // "localhost:8080" parses as a scheme and a path with no host, so it is returned whole.
    if (!url.isValid() || url.host().isEmpty())
        return baseUrl;
    return url.host(QUrl::FullyEncoded);
}

QCoro::Task<std::optional<EngineError>> checkResponse(EngineTransfer& transfer, const QString& provider)
{
    co_await transfer.readable();
    const std::optional<int> status = transfer.status();
    // No status means that no response came. That is not judged here: the read loop of
    // streamCloudReply() meets the transfer's failure and reports it.
    if (!status || (*status >= 200 && *status <= 299))
        co_return std::nullopt;
    const QByteArray body = (co_await transfer.readBody(errorBodyLimit)).left(errorBodyLimit + 1);
    co_return EngineError::http(*status, errorMessage(body), provider);
}

EngineError replyStoppedEarly(const QString& provider)
{
    return EngineError::generationFailed(
        QStringLiteral("The reply from %1 stopped before it was complete. Try again.").arg(provider));
}

EngineError replyTookTooLong(const QString& provider)
{
    return EngineError::generationFailed(
        QStringLiteral("The reply from %1 took too long, so it was stopped. Nothing was changed.").arg(provider));
}

// For a failure before any status: the server counts as unreachable. Once a status has arrived,
// replyFailure() applies instead.
StreamFailure engineFailure(const StreamFailure& failure, const QString& host, bool isLocalServer)
{
    if (isConnectivityError(failure))
        return EngineError::unreachable(host, isLocalServer);
    return failure;
}

StreamFailure replyFailure(const StreamFailure& failure, const QString& provider)
{
    if (!isConnectivityError(failure))
        return failure;
    const TransportError& transport = std::get<TransportError>(failure);
    // Only a timeout of the whole transfer is "too long"; any other timeout is reported like a
    // lost connection.
    if (transport.timedOut && transport.wholeTransfer)
        return replyTookTooLong(provider);
    return replyStoppedEarly(provider);
}

// The order matters: a reply that reached its limit without any text is reported as empty, not as
// truncated.
std::optional<EngineError> CloudReplyReader::endOfReply() const
{
    if (!m_receivedAny)
        return EngineError::emptyReply();
    if (m_stoppedAtLimit)
        return EngineError::truncated();
    return std::nullopt;
}

TextStream streamCloudReply(Expected<CloudRequest, EngineError> request, std::unique_ptr<CloudReplyReader> reader,
    CloudPeer peer, CancelToken token)
{
    if (!request) {
        co_yield StreamItem(StreamFailure(request.error()));
        co_return;
    }
    EngineTransfer transfer(request->request, "POST", request->body, token, request->totalLimit);
    if (const std::optional<EngineError> refused = co_await checkResponse(transfer, peer.provider)) {
        co_yield StreamItem(StreamFailure(*refused));
        co_return;
    }
    SSELineSplitter lines;
    bool complete = false;
    bool bodyEnded = false;
    while (!complete && !bodyEnded) {
        if (co_await transfer.readable()) {
            lines.append(transfer.readAll());
        } else if (const std::optional<StreamFailure> failure = transfer.failure()) {
            // Worked out before the yield: GCC 12 destroys a temporary of a conditional inside a
            // co_yield twice.
            StreamItem last = transfer.status() ? replyFailure(*failure, peer.provider)
                                                : engineFailure(*failure, peer.host, peer.isLocalServer);
            co_yield std::move(last);
            co_return;
        } else {
            // Lets a last line without a line break still come out of nextLine() below.
            lines.finish();
            bodyEnded = true;
        }
        while (const std::optional<QByteArrayView> line = lines.nextLine()) {
            CloudReplyReader::Step step = reader->takeLine(*line);
            if (step.error) {
                co_yield StreamItem(StreamFailure(*step.error));
                co_return;
            }
            // Sent before the stop is looked at, so a step that holds both loses no text.
            if (step.piece)
                co_yield StreamItem(std::move(*step.piece));
            if (step.stop) {
                complete = true;
                break;
            }
        }
        // Checked once the finished lines are taken out, so it concerns what is left without a
        // line end.
        if (!complete && lines.isOverlong()) {
            co_yield StreamItem(StreamFailure(EngineError::generationFailed(
                QStringLiteral("%1 sent a reply that isn’t a stream of events, so it was stopped.")
                    .arg(peer.provider))));
            co_return;
        }
    }
    // A body that ends without a network error is not enough; the reader must have seen the
    // service's own end mark.
    if (!reader->saidItEnded()) {
        // The server was reached and answered; its reply just never said it was complete.
        co_yield StreamItem(StreamFailure(replyStoppedEarly(peer.provider)));
        co_return;
    }
    if (const std::optional<EngineError> error = reader->endOfReply())
        co_yield StreamItem(StreamFailure(*error));
}

} // namespace scrivlet
