#pragma once

#include "core/CancelToken.h"
#include "core/Expected.h"
#include "shell/ServiceRequest.h"
#include "shell/SupportRequest.h"

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>

namespace scrivlet {

// Why a support message did not go through. Its message is what the form shows.
class SupportError
{
public:
    enum class Kind { rejected, unreachable };

    // The service refused the message and said why, in its own words.
    static SupportError rejected(QString serviceMessage)
    {
        return SupportError(Kind::rejected, std::move(serviceMessage));
    }
    // Anything else: no connection, a timeout, a reply we cannot use.
    static SupportError unreachable() { return SupportError(Kind::unreachable, {}); }

    Kind kind() const { return m_kind; }
    QString message() const;

    bool operator==(const SupportError&) const = default;

private:
    SupportError(Kind kind, QString serviceMessage)
        : m_kind(kind)
        , m_serviceMessage(std::move(serviceMessage))
    { }

    Kind m_kind;
    QString m_serviceMessage;
};

// Posts support messages to the maker's service: base + "/api/support", JSON, one request per
// send, nothing kept or retried. The form gives it serviceBaseURL().
class SupportClient
{
public:
    explicit SupportClient(QUrl baseUrl, std::chrono::milliseconds timeout = serviceTimeout)
        : m_baseUrl(std::move(baseUrl))
        , m_timeout(timeout)
    { }

    // The ticket id the service gave the message, or why there is none.
    QCoro::Task<Expected<QString, SupportError>> send(const SupportRequest& request, const CancelToken& token) const;

private:
    QUrl m_baseUrl;
    std::chrono::milliseconds m_timeout;
};

// The outcome of the service's reply: a success status with a ticket id, a refusal (400 or 429)
// with the service's message, anything else unreachable.
Expected<QString, SupportError> supportOutcome(const ServiceReply& reply);

} // namespace scrivlet
