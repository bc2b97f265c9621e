/*
 * Turns counts, memories and app lists into the wording of the Memory pane. The functions share no
 * state and take the current time and the app's own identity as arguments, so equal input gives
 * equal text. Most pick a phrase for the case at hand; scopeAppNames() does more, merging three
 * sources into one short list in order of precedence.
 */
#include "settings/memory/MemoryTexts.h"

#include "settings/memory/CountText.h"
#include "ui/RelativeDate.h"

#include <QCollator>

#include <algorithm>

namespace scrivlet::MemoryTexts {
namespace {

constexpr qsizetype mostScopeApps = 20;

} // namespace

QString countPill(qsizetype count)
{
    return count == 0 ? QStringLiteral("Empty") : QStringLiteral("%1 on this computer").arg(count);
}

QString previewHeading(qsizetype matches)
{
    if (matches == 0)
        return QStringLiteral("Nothing in your memory fits this draft.");
    return QStringLiteral("A rewrite of this draft would use %1:")
        .arg(countText(matches, QStringLiteral("memory"), QStringLiteral("memories")));
}

// Collects the parts that apply and joins them, so a part left out leaves no stray separator. A
// pinned memory with no uses gives the pin text and the date alone; unpinned, it says "Not used
// yet".
QString caption(const MemoryItem& item, const QDateTime& now)
{
    QStringList parts;
    if (item.isPinned)
        parts.append(QStringLiteral("Pinned: goes with every request"));
    if (item.kind == MemoryKind::Learned && item.appName)
        parts.append(QStringLiteral("Learned in ") + *item.appName);
    // Going with every request, a pinned memory would read oddly as "Not used yet", so the use
    // count waits until there is one.
    if (!(item.isPinned && item.uses < 1)) {
        if (item.uses < 1)
            parts.append(QStringLiteral("Not used yet"));
        else if (item.uses == 1)
            parts.append(QStringLiteral("Used once"));
        else
            parts.append(QStringLiteral("Used %1×").arg(item.uses));
    }
    parts.append(relativeDateText(item.created, now));
    return parts.join(QStringLiteral(" · "));
}

QString noMatch(const QString& search)
{
    return QStringLiteral("No memories match “") + search + QStringLiteral("”.");
}

// For "My name is " the end moves from 11 back to 10, and the trailing space in the original adds
// the "…". The check has to look at `suggestion`, since `label` has lost that space. Text of
// spaces alone gives just "…".
QString suggestionLabel(const QString& suggestion)
{
    qsizetype start = 0;
    qsizetype end = suggestion.size();
    while (start < end && suggestion[start] == u' ')
        ++start;
    while (end > start && suggestion[end - 1] == u' ')
        --end;
    const QString label = suggestion.mid(start, end - start);
    return suggestion.endsWith(u' ') ? label + QStringLiteral("…") : label;
}

QStringList suggestions(MemoryKind kind)
{
    // A trailing space marks a suggestion to be completed, which suggestionLabel() shows as "…".
    // The one ending in a closing quote counts as complete, in spite of the space inside the
    // quotes.
    if (kind == MemoryKind::Style)
        return {QStringLiteral("Use British spelling."), QStringLiteral("Never use em dashes."),
            QStringLiteral("Keep it casual and short."), QStringLiteral("Sign emails with “Best, ”")};
    return {QStringLiteral("My name is "), QStringLiteral("I work at "), QStringLiteral("My role is "),
        QStringLiteral("I mostly write to ")};
}

QString placeholder(MemoryKind kind)
{
    switch (kind) {
    case MemoryKind::About:
        return QStringLiteral("My name is Tavi and I lead design at Corvala.");
    case MemoryKind::Style:
        return QStringLiteral("Use British spelling.");
    case MemoryKind::Word:
        return QStringLiteral("Kubernetes");
    // Learned has no sample text and falls through to the empty string.
    case MemoryKind::Learned:
        break;
    }
    return {};
}

QStringList scopeAppNames(const QList<FixRecord>& records, const QList<MemoryItem>& memories,
    const QList<RunningApplication>& running, const QString& ownName, const QString& ownDesktopEntryId)
{
    // The order of the three loops is the precedence: once 20 names are in, later sources add
    // nothing.
    QStringList names;
    const auto add = [&](const QString& name) {
        // Later names could only be cut off, so the list stops growing at its size.
        if (!name.isEmpty() && names.size() < mostScopeApps && !names.contains(name))
            names.append(name);
    };
    for (const FixRecord& record : records) {
        // Fixes carry an app name to compare, while the running applications below are told apart
        // by desktop entry id.
        if (record.appName != ownName)
            add(record.appName);
    }
    for (const MemoryItem& memory : memories) {
        if (memory.appName)
            add(*memory.appName);
    }
    // Sorted in a list of their own, so that the names already taken from fixes and memories keep
    // their places.
    QStringList runningNames;
    for (const RunningApplication& application : running) {
        if (application.desktopEntryId != ownDesktopEntryId && !application.name.isEmpty())
            runningNames.append(application.name);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so names that differ in case alone, such as "Mail" and "mail", keep their running
    // order; add() then treats them as two names.
    std::stable_sort(runningNames.begin(), runningNames.end(), collator);
    for (const QString& name : runningNames)
        add(name);
    return names;
}

} // namespace scrivlet::MemoryTexts
