/*
 * Builds the support message's JSON body and the facts sent with it, and checks the form's email
 * address. Diagnostics::current() gathers the facts from the service endpoints, the system
 * identity and the locale; summary() shows them on one line and toJson() writes them as a nested
 * object.
 */
#include "shell/SupportRequest.h"

#include "core/ServiceEndpoints.h"
#include "platform/SystemIdentity.h"

#include <QLocale>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace scrivlet {
namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

QString kindValue(SupportRequest::Kind kind)
{
    switch (kind) {
    case SupportRequest::Kind::problem:
        return QStringLiteral("problem");
    case SupportRequest::Kind::question:
        return QStringLiteral("question");
    case SupportRequest::Kind::idea:
        return QStringLiteral("idea");
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return QStringLiteral("problem");
}

std::optional<SupportRequest::Kind> kindFromValue(const QString& value)
{
    // Searching through kindValue() keeps both directions in step, but a new kind must be added to
    // this list too or its value will not be found. The match is exact: "Problem" gives none.
    for (SupportRequest::Kind kind :
        {SupportRequest::Kind::problem, SupportRequest::Kind::question, SupportRequest::Kind::idea}) {
        if (kindValue(kind) == value)
            return kind;
    }
    return std::nullopt;
}

SupportRequest::Diagnostics SupportRequest::Diagnostics::current()
{
    return current(SystemIdentity::system());
}

SupportRequest::Diagnostics SupportRequest::Diagnostics::current(const SystemIdentity& system)
{
    const ServiceEndpoints endpoints = ServiceEndpoints::current();
    Diagnostics diagnostics;
    diagnostics.appVersion = endpoints.version;
    diagnostics.build = endpoints.build;
    diagnostics.osVersion = system.osVersion();
    diagnostics.model = system.hardwareModel();
    diagnostics.locale = QLocale::system().name();
    return diagnostics;
}

QString SupportRequest::Diagnostics::summary() const
{
    return QStringList {
        QStringLiteral("Scrivlet ") + appVersion + QStringLiteral(" (") + build + QLatin1Char(')'),
        QStringLiteral("Linux ") + osVersion,
        model,
        locale,
    }
        .join(QStringLiteral(" · "));
}

QByteArray SupportRequest::toJson() const
{
    // The ordered type writes the keys in the order they are added here; the plain json type would
    // sort them.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["product"] = utf8(product);
    object["kind"] = utf8(kindValue(kind));
    object["email"] = utf8(email);
    // Presence decides, not content: a name or subject that is set but empty is still sent as "".
    if (name)
        object["name"] = utf8(*name);
    if (subject)
        object["subject"] = utf8(*subject);
    object["message"] = utf8(message);
    if (diagnostics) {
        object["diagnostics"] = {
            {"appVersion", utf8(diagnostics->appVersion)},
            {"build", utf8(diagnostics->build)},
            {"osVersion", utf8(diagnostics->osVersion)},
            {"model", utf8(diagnostics->model)},
            {"locale", utf8(diagnostics->locale)},
        };
    }
    // Texts come from QString, so they are valid UTF-8; replace rather than throw all the same.
    return QByteArray::fromStdString(object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool isValidEmail(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A[^\\s@]+@[^\\s@]+\\.[^\\s@]+\\z"), QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(text.trimmed()).hasMatch();
}

} // namespace scrivlet
