/*
 * Maps the API styles to their stored strings and back, and makes the short server label from the
 * configured or default address. QUrl decides whether the address has a host and a port, while the
 * label's host is cut from the typed text to keep its spelling.
 */
#include "engines/ProviderDefinition.h"

#include <QHashFunctions>
#include <QRegularExpression>

namespace scrivlet {
namespace {

// The host part of an address that parsed with a host, as the user typed it: QUrl would lower-case
// and normalise it.
QString hostAsWritten(const QString& address)
{
    const qsizetype schemeEnd = address.indexOf(QLatin1String("://"));
    QString authority = address.mid(schemeEnd < 0 ? 0 : schemeEnd + 3);
    const qsizetype authorityEnd = authority.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (authorityEnd >= 0)
        authority.truncate(authorityEnd);
    // Drops any user info; without an "@" the index is -1, and mid(0) keeps everything.
    authority = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    // Bracketed IPv6 hosts go first because they contain colons themselves: "[::1]:1234" has its
    // bracket at 4 and gives "::1".
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        return close < 0 ? authority.mid(1) : authority.mid(1, close - 1);
    }
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? authority : authority.left(colon);
}

} // namespace

QString rawValue(APIStyle style)
{
    switch (style) {
    case APIStyle::OpenAI:
        return QStringLiteral("openAI");
    case APIStyle::Anthropic:
        return QStringLiteral("anthropic");
    }
    return {};
}

std::optional<APIStyle> apiStyleFromRawValue(const QString& raw)
{
    // Searches through rawValue(), so both directions share one spelling; a new style must join
    // this list to be readable.
    for (const APIStyle style : {APIStyle::OpenAI, APIStyle::Anthropic}) {
        if (rawValue(style) == raw)
            return style;
    }
    return std::nullopt;
}

QString ProviderDefinition::hostLabel(const std::optional<ProviderConfig>& config) const
{
    const QString address = config && !config->baseURL.isEmpty() ? config->baseURL : defaultBaseURL;
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty()) {
        const QString host = hostAsWritten(address);
        // port() is -1 when the address names none, so a scheme's default port is not shown.
        return url.port() >= 0 ? host + QLatin1Char(':') + QString::number(url.port()) : host;
    }
    if (!address.isEmpty())
        return address;
    return QStringLiteral("your server");
}

size_t qHash(const ProviderLogo& logo, size_t seed)
{
    // `tintHex` is left out; logos differing only in tint collide but stay unequal.
    return qHashMulti(seed, logo.asset, logo.backgroundHex, logo.scale);
}

size_t qHash(const ProviderDefinition& definition, size_t seed)
{
    return qHashMulti(seed, definition.id, definition.name, definition.defaultBaseURL, definition.defaultModel);
}

} // namespace scrivlet
