#include "shell/ServiceRequest.h"

#include "model/EngineSession.h"

#include <QNetworkRequest>
#include <QTimer>

namespace scrivlet {

QCoro::Task<std::optional<ServiceReply>> sendServiceRequest(ServiceCall call, CancelToken token)
{
    QNetworkRequest request(call.url);
    request.setTransferTimeout(int(call.timeout.count()));
    if (!call.jsonBody.isEmpty())
        request.setRawHeader("Content-Type", "application/json");

    // The idle timeout alone would let a server that trickles bytes keep the exchange open: the
    // whole exchange ends at the same mark.
    const CancelToken exchange = token.child();
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [exchange] { exchange.cancel(); });
    deadline.start(call.timeout);

    EngineTransfer transfer(request, call.verb, call.jsonBody, exchange);
    QByteArray body = co_await transfer.readBody(serviceReplyLimit + 1);
    if (transfer.failure() || !transfer.status() || body.size() > serviceReplyLimit)
        co_return std::nullopt;
    co_return ServiceReply {*transfer.status(), std::move(body)};
}

} // namespace scrivlet
