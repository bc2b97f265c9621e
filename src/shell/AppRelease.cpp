/*
 * Turns release documents into AppRelease values and orders version strings. Both public readers
 * go through readRelease() and differ in their key names and in whether the product must match.
 * Errors thrown while keys are read stay inside it, and callers see just a release or none.
 */
#include "shell/AppRelease.h"

#include "model/StoredJson.h"

#include <QStringList>

#include <limits>

namespace scrivlet {
namespace {

QUrl requiredUrl(const StoredJsonObject& object, const char* key)
{
    const QString text = object.string(key);
    // Strict mode refuses malformed text instead of repairing it. A relative address passes, as
    // nothing here asks for a scheme.
    QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        throw StoredJsonError {QStringLiteral("%1 is not a URL").arg(QLatin1String(key))};
    return url;
}

std::optional<AppRelease> readRelease(
    const QByteArray& body, const char* urlKey, const char* minimumKey, bool isServiceAnswer)
{
    const std::optional<OrderedJson> json = parseStoredJson(body);
    if (!json)
        return std::nullopt;
    // Two kinds of none meet here: a bad key makes the read fail, while a foreign product is a
    // successful read that holds no release. Both come out as an empty optional.
    Expected<std::optional<AppRelease>, StoredJsonError> read
        = readStoredJson<std::optional<AppRelease>>([&]() -> std::optional<AppRelease> {
              StoredJsonObject object(*json, "release");
              std::optional<QString> product;
              if (isServiceAnswer)
                  product = object.optionalString("product");
              AppRelease release;
              release.version = object.string("version");
              release.url = requiredUrl(object, urlKey);
              release.notes = object.optionalString("notes");
              release.minimumSystemVersion = object.optionalString(minimumKey);
              // A missing product is an empty optional, which is also unequal to the name, so it
              // is refused too.
              if (isServiceAnswer && product != QStringLiteral("scrivlet"))
                  return std::nullopt;
              return release;
          });
    if (!read)
        return std::nullopt;
    return *read;
}

// A piece of a version as a number: an optional sign and decimal digits, in range; else 0.
qint64 versionPiece(const QString& piece)
{
    qsizetype start = 0;
    if (piece.startsWith(QLatin1Char('+')) || piece.startsWith(QLatin1Char('-')))
        start = 1;
    if (start == piece.size())
        return 0;
    // Digits are checked from behind the sign, but the whole piece is converted below, so "-3"
    // stays -3.
    for (qsizetype i = start; i < piece.size(); ++i) {
        if (piece[i] < QLatin1Char('0') || piece[i] > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok, 10);
    // A number too large for 64 bits fails the conversion and counts as 0.
    return ok ? value : 0;
}

QList<qint64> versionPieces(const QString& version)
{
    QList<qint64> pieces;
    // Empty pieces vanish and do not count as 0, so "1..2" reads like "1.2".
    for (const QString& piece : version.split(QLatin1Char('.'), Qt::SkipEmptyParts))
        pieces.append(versionPiece(piece));
    return pieces;
}

} // namespace

std::optional<AppRelease> AppRelease::fromWebsiteJson(const QByteArray& body)
{
    return readRelease(body, "url", "minimumMacOS", false);
}

std::optional<AppRelease> AppRelease::fromServiceJson(const QByteArray& body)
{
    return readRelease(body, "downloadUrl", "minimumOS", true);
}

bool isNewerVersion(const QString& a, const QString& b)
{
    const QList<qint64> first = versionPieces(a);
    const QList<qint64> second = versionPieces(b);
    // The first unequal piece decides. "1.2.1" against "1.2" compares 1 with 1, 2 with 2, then 1
    // with 0, and is newer; "1.2.0" against "1.2" finds no difference and is not.
    for (qsizetype i = 0; i < std::max(first.size(), second.size()); ++i) {
        const qint64 left = i < first.size() ? first[i] : 0;
        const qint64 right = i < second.size() ? second[i] : 0;
        if (left != right)
            return left > right;
    }
    return false;
}

} // namespace scrivlet
