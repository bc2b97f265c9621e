#pragma once

#include "core/CancelToken.h"

#include <QByteArray>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace scrivlet {

// The maker's service and the product website answer small JSON documents: a request to either
// gets at most this long, and a reply body larger than this is refused.
inline constexpr std::chrono::milliseconds serviceTimeout {15'000};
inline constexpr qsizetype serviceReplyLimit = 1024 * 1024;

// A whole reply of the service or the website.
struct ServiceReply
{
    int status = 0;
    QByteArray body;

    bool operator==(const ServiceReply&) const = default;
};

// One request to the service or the website. With a body it is sent as JSON. It carries the
// program's User-Agent, uses no cache and no cookies, and ends within `timeout` however slowly
// the server answers.
struct ServiceCall
{
    QUrl url;
    QByteArray verb = "GET";
    QByteArray jsonBody;
    std::chrono::milliseconds timeout = serviceTimeout;
};

// The reply, or none when there was none to read: no connection, a cut or timed-out exchange,
// a cancelled token, or a body over serviceReplyLimit.
QCoro::Task<std::optional<ServiceReply>> sendServiceRequest(ServiceCall call, CancelToken token);

} // namespace scrivlet
