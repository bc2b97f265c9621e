/*
 * Takes a link apart by hand, without QUrl's normalising: scheme, then query and fragment cut off,
 * then host and path. A known host decides the target by itself and its path is ignored;
 * everything else falls through to the settings.
 */
#include "shell/SchemeLink.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace scrivlet {

namespace {

// The host as written: QUrl would lower-case and decode it, and "History" or "hist%6Fry" must not
// reach the history.
QString writtenHost(QStringView authority)
{
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0)
        authority = authority.mid(at + 1);
    // Cuts the port, so "me@history:80" gives "history". A bracketed IPv6 host has colons of its
    // own and is kept whole.
    if (!authority.startsWith(u'[')) {
        if (const qsizetype colon = authority.indexOf(u':'); colon >= 0)
            authority = authority.left(colon);
    }
    return authority.toString();
}

} // namespace

std::optional<SchemeLink> parseSchemeLink(const QString& link)
{
    static const QString scheme = QStringLiteral("scrivlet:");
    if (!link.startsWith(scheme))
        return std::nullopt;
    QStringView rest = QStringView(link).mid(scheme.size());
    if (const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[?#]"))); end >= 0)
        rest = rest.left(end);

    QString host;
    QStringView path = rest;
    // Without "//" there is no host and the rest is the path: "scrivlet:/models" opens Models,
    // while "scrivlet:models" lacks the leading slash and opens General.
    if (rest.startsWith(u"//")) {
        const QStringView afterSlashes = rest.mid(2);
        const qsizetype slash = afterSlashes.indexOf(u'/');
        host = writtenHost(slash < 0 ? afterSlashes : afterSlashes.left(slash));
        path = slash < 0 ? QStringView() : afterSlashes.mid(slash);
    }

    if (host == QLatin1String("history"))
        return SchemeLink {SchemeLink::Target::History};
    if (host == QLatin1String("welcome"))
        return SchemeLink {SchemeLink::Target::Welcome};
    if (host == QLatin1String("support"))
        return SchemeLink {SchemeLink::Target::Support};
    if (host == QLatin1String("fix"))
        return SchemeLink {SchemeLink::Target::Fix};

    // Only a path from the root names a pane; its first segment, decoded.
    QString paneName;
    if (path.startsWith(u'/')) {
        const QStringList segments = path.mid(1).toString().split(u'/', Qt::SkipEmptyParts);
        // Decoded only after the split, so an encoded slash (%2F) stays part of the segment
        // instead of ending it.
        if (!segments.isEmpty())
            paneName = QUrl::fromPercentEncoding(segments.first().toUtf8());
    }
    return SchemeLink {
        SchemeLink::Target::Settings, settingsPaneFromRawValue(paneName).value_or(SettingsPane::General)};
}

} // namespace scrivlet
