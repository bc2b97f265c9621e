/*
 * Gathers raw endpoint settings from the environment and the build, then resolves them into usable
 * addresses and version strings. Gathering and resolving are separate, so the fallback rules
 * depend only on the sources passed in. The shortcut functions run both steps on each call and
 * pick one field.
 */
#include "core/ServiceEndpoints.h"

#include "core/BuildSettings.h"

#include <QtGlobal>

namespace scrivlet {

QUrl builtInServiceUrl()
{
    return QUrl(QStringLiteral("https://api.scrivlet.app"));
}

QUrl builtInWebsiteUrl()
{
    return QUrl(QStringLiteral("https://scrivlet.app"));
}

std::optional<QUrl> parsedUrl(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

EndpointSources EndpointSources::current()
{
    EndpointSources sources;
    // Leaves the optional empty when the variable is unset.
    if (qEnvironmentVariableIsSet("SCV_API_URL"))
        sources.environmentServiceUrl = qEnvironmentVariable("SCV_API_URL");
    sources.builtServiceUrl = QString::fromUtf8(build::apiUrl);
    sources.builtWebsiteUrl = QString::fromUtf8(build::websiteUrl);
    sources.builtVersion = QString::fromUtf8(build::version);
    sources.builtBuild = QString::fromUtf8(build::buildNumber);
    return sources;
}

ServiceEndpoints resolveEndpoints(const EndpointSources& sources)
{
    ServiceEndpoints endpoints;
    // An unset, empty or malformed override all end as no URL here, so each falls through to the
    // build setting and then to the built-in address.
    if (auto url = parsedUrl(sources.environmentServiceUrl.value_or(QString())))
        endpoints.serviceBase = *url;
    else if (auto built = parsedUrl(sources.builtServiceUrl))
        endpoints.serviceBase = *built;
    else
        endpoints.serviceBase = builtInServiceUrl();
    endpoints.website = parsedUrl(sources.builtWebsiteUrl).value_or(builtInWebsiteUrl());
    endpoints.version = sources.builtVersion.isEmpty() ? QStringLiteral("1.0.0") : sources.builtVersion;
    endpoints.build = sources.builtBuild.isEmpty() ? QStringLiteral("1") : sources.builtBuild;
    return endpoints;
}

ServiceEndpoints ServiceEndpoints::current()
{
    return resolveEndpoints(EndpointSources::current());
}

QUrl serviceBaseURL()
{
    return ServiceEndpoints::current().serviceBase;
}

QUrl websiteURL()
{
    return ServiceEndpoints::current().website;
}

QUrl makerProductsURL()
{
    const QUrl maker
        = parsedUrl(QString::fromUtf8(build::makerUrl)).value_or(QUrl(QStringLiteral("https://vellumark.ai")));
    return appendingPath(maker, QStringLiteral("/products"));
}

QString appVersion()
{
    return ServiceEndpoints::current().version;
}

QByteArray userAgent()
{
    return QByteArrayLiteral("Scrivlet/") + appVersion().toUtf8();
}

QUrl appendingPath(QUrl base, const QString& path)
{
    // The path is taken in encoded form and set back in tolerant mode, which reads percent
    // sequences as already encoded. A "%20" in the base therefore stays "%20" and does not become
    // "%2520".
    QString front = base.path(QUrl::FullyEncoded);
    while (front.endsWith(QLatin1Char('/')))
        front.chop(1);
    QString tail = path;
    while (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    base.setPath(front + QLatin1Char('/') + tail, QUrl::TolerantMode);
    return base;
}

} // namespace scrivlet
