/*
 * Sends one support message as a JSON POST and turns the reply into a ticket id or an error the
 * form can show. SupportClient::send() builds the call and passes it to a coroutine, which waits
 * for the reply and gives it to supportOutcome(). That function judges the status together with
 * the body as readAnswer() parsed it.
 */
#include "shell/SupportClient.h"

#include "core/ServiceEndpoints.h"

#include <nlohmann/json.hpp>

namespace scrivlet {
namespace {

// The reply's "ticketId" and "message", each when it is a string; none when the body is not an
// object or either of them has another type.
struct SupportAnswer
{
    std::optional<QString> ticketId;
    std::optional<QString> message;
};

// Parsing runs with exceptions off: malformed text gives a discarded value, which is not an object
// and so ends as none. A null field counts as absent, but a wrong type spoils the whole answer,
// even when the other field is fine.
std::optional<SupportAnswer> readAnswer(const QByteArray& body)
{
    const nlohmann::json json = nlohmann::json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    SupportAnswer answer;
    for (auto [key, field] : {std::pair {"ticketId", &answer.ticketId}, std::pair {"message", &answer.message}}) {
        const auto found = json.find(key);
        if (found == json.end() || found->is_null())
            continue;
        if (!found->is_string())
            return std::nullopt;
        *field = QString::fromStdString(found->get<std::string>());
    }
    return answer;
}

// The call and the token are taken by value because the coroutine outlives send(), whose reference
// parameters need not last beyond its return.
QCoro::Task<Expected<QString, SupportError>> postSupportRequest(ServiceCall call, CancelToken token)
{
    const std::optional<ServiceReply> reply = co_await sendServiceRequest(std::move(call), token);
    if (!reply)
        co_return SupportError::unreachable();
    co_return supportOutcome(*reply);
}

} // namespace

QString SupportError::message() const
{
    if (m_kind == Kind::rejected)
        return m_serviceMessage;
    return QStringLiteral("Your message couldn’t be sent. Check your internet connection and try again.");
}

Expected<QString, SupportError> supportOutcome(const ServiceReply& reply)
{
    const std::optional<SupportAnswer> answer = readAnswer(reply.body);
    // Status and body must agree: 200 with an empty ticketId is unreachable, 429 with a message is
    // rejected, and 500 with a message is unreachable.
    if (reply.status >= 200 && reply.status <= 299 && answer && answer->ticketId && !answer->ticketId->isEmpty())
        return *answer->ticketId;
    if ((reply.status == 400 || reply.status == 429) && answer && answer->message && !answer->message->isEmpty())
        return SupportError::rejected(*answer->message);
    return SupportError::unreachable();
}

QCoro::Task<Expected<QString, SupportError>> SupportClient::send(
    const SupportRequest& request, const CancelToken& token) const
{
    ServiceCall call;
    call.url = appendingPath(m_baseUrl, QStringLiteral("/api/support"));
    call.verb = "POST";
    call.jsonBody = request.toJson();
    call.timeout = m_timeout;
    return postSupportRequest(std::move(call), token);
}

} // namespace scrivlet
