#include "model/Connectivity.h"

#include <QNetworkReply>

namespace scrivlet {

bool isConnectivityError(const TransportError& error)
{
    switch (static_cast<QNetworkReply::NetworkError>(error.networkError)) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::SslHandshakeFailedError:
        return true;
    case QNetworkReply::OperationCanceledError:
        // Qt ends a transfer that ran out of time the same way as a cancelled one.
        return error.timedOut;
    default:
        return false;
    }
}

bool isConnectivityError(const StreamFailure& failure)
{
    const auto* transport = std::get_if<TransportError>(&failure);
    return transport && isConnectivityError(*transport);
}

} // namespace scrivlet
