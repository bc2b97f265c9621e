#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace scrivlet {

// A published release of the program, as the service or the website's updates.json tells it.
struct AppRelease
{
    QString version;
    QUrl url; // absolute, or relative to the website
    std::optional<QString> notes;
    std::optional<QString> minimumSystemVersion; // carried along; nothing decides by it

    bool operator==(const AppRelease&) const = default;

    // The website's document: {"version", "url", "notes"?, "minimumMacOS"?}. None when it is not
    // one object, a required key is missing or null, any known key has another type, or "url" does
    // not parse. A null optional key counts as absent; other keys are ignored.
    static std::optional<AppRelease> fromWebsiteJson(const QByteArray& body);
    // The service's document: {"product"?, "version", "downloadUrl", "notes"?, "minimumOS"?}, read
    // as strictly; none also when "product" is not exactly "scrivlet".
    static std::optional<AppRelease> fromServiceJson(const QByteArray& body);
};

// Whether version `a` is newer than `b`: dotted pieces compared as numbers (an optional sign and
// digits, anything else counting as 0), a missing piece counting as 0. "1.10" is newer than "1.9";
// "2.0" is not newer than "2"; "2.1-beta" counts as "2.0".
bool isNewerVersion(const QString& a, const QString& b);

} // namespace scrivlet
