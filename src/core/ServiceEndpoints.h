#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace scrivlet {

// Where the maker's service and the product website are, and which version of the program runs.
// Nothing is kept: every call reads its sources again, so a changed environment is seen at once.
//
// The service's base comes from the environment variable SCV_API_URL when it holds a URL, else
// from the build setting, else from the built-in address. The website comes from the build
// setting, else the built-in address (no environment override).
struct ServiceEndpoints
{
    QUrl serviceBase;
    QUrl website;
    QString version; // the marketing version, "1.0.0" when the build gives none
    QString build; // the build number, "1" when the build gives none

    bool operator==(const ServiceEndpoints&) const = default;

    // From the process environment and the build settings.
    static ServiceEndpoints current();
};

// What the endpoints are worked out from.
struct EndpointSources
{
    std::optional<QString> environmentServiceUrl; // SCV_API_URL, when set
    QString builtServiceUrl;
    QString builtWebsiteUrl;
    QString builtVersion;
    QString builtBuild;

    static EndpointSources current();
};

ServiceEndpoints resolveEndpoints(const EndpointSources& sources);

// The built-in addresses, used when the build gives none that parses.
QUrl builtInServiceUrl();
QUrl builtInWebsiteUrl();

// The shortcuts most callers want, each reading the sources anew.
QUrl serviceBaseURL();
QUrl websiteURL();
// The maker's products page: /products of the maker's website (a build setting, else the built-in
// address).
QUrl makerProductsURL();
QString appVersion();
// "Scrivlet/" + appVersion(): the User-Agent of every request to the service, the website and the
// model providers.
QByteArray userAgent();

// `base` with `path` added to the end of its path, exactly one "/" between them; the base's own
// path stays in front ("https://h/v1" + "/api/support" is "https://h/v1/api/support", where
// QUrl::resolved would drop "/v1"). Query and fragment of the base are kept.
QUrl appendingPath(QUrl base, const QString& path);

// Whether the text is a URL we take as an override: not empty and valid to QUrl's strict parser.
std::optional<QUrl> parsedUrl(const QString& text);

} // namespace scrivlet
