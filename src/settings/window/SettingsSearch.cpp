/*
 * Filters the settings panes by the text typed in the sidebar, comparing it with titles and
 * keywords as a plain substring.
 */
#include "settings/window/SettingsSearch.h"

namespace scrivlet {

namespace {

// Spaces, tabs and the other horizontal spaces; line breaks are kept.
bool isHorizontalSpace(QChar character)
{
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

QString trimmedHorizontally(const QString& text)
{
    // For "  api key\t", of size 10, start stops at 2 and end at 9, giving "api key". Text of
    // nothing but spaces ends with start equal to end and yields an empty string.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text.at(start)))
        ++start;
    while (end > start && isHorizontalSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool matches(SettingsPane pane, const QString& query)
{
    if (title(pane).toLower().contains(query))
        return true;
    // Unlike the title, keywords are not lower-cased here, so one with a capital letter could not
    // match it.
    for (const QString& keyword : keywords(pane)) {
        if (keyword.contains(query))
            return true;
    }
    return false;
}

} // namespace

QList<SettingsPane> visibleSettingsPanes(const QString& search)
{
    const QString query = trimmedHorizontally(search).toLower();
    if (query.isEmpty())
        return allSettingsPanes();
    QList<SettingsPane> visible;
    for (const SettingsPane pane : allSettingsPanes()) {
        if (matches(pane, query))
            visible.append(pane);
    }
    return visible;
}

QString noSettingsMatchText(const QString& search)
{
    return QStringLiteral("No settings match “") + search + QStringLiteral("”.");
}

} // namespace scrivlet
