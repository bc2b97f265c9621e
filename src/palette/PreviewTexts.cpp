/*
 * Turns a fix session, an engine description or plain values into the preview's wording, and
 * answers two yes-or-no questions about how a result is displayed. Nothing is kept between calls,
 * so a caller has to ask again once the session has changed. Longer texts build on shorter ones:
 * the accessible name on the title, the working status on the elapsed text, the chip tooltip on
 * its shortcut suffix.
 */
#include "palette/PreviewTexts.h"

#include "model/ResultTexts.h"

#include <QStringList>

#include <algorithm>

namespace scrivlet::PreviewTexts {

namespace {

bool runsOnThisComputer(const EngineDescription& engine)
{
    return engine.kind == EngineDescription::Kind::Local || engine.kind == EngineDescription::Kind::OnDevice;
}

QStringList memoryTexts(const FixSession& session)
{
    QStringList texts;
    for (const MemoryItem& memory : session.memories())
        texts << memory.text;
    return texts;
}

} // namespace

QString title(const FixSession& session)
{
    if (session.customInstructions())
        return u'“' + *session.customInstructions() + u'”';
    return session.action().displayName();
}

QString accessibleName(const FixSession& session)
{
    return QStringLiteral("Scrivlet preview: ") + title(session);
}

QString engineText(const EngineDescription& engine)
{
    return engine.shortName + QStringLiteral(" · ") + engine.place;
}

QString waitingText(const EngineDescription& engine)
{
    if (runsOnThisComputer(engine))
        return QStringLiteral("Thinking on this computer…");
    // Mid-sentence, a place that starts "Your …" reads "your …"; a provider's name keeps its capital.
    QString place = engine.place;
    // The space after "Your" limits the match to the whole word, and a match means there is a
    // first character to replace: "Your server" gives "Asking your server…".
    if (place.startsWith(QLatin1String("Your ")))
        place[0] = u'y';
    return QStringLiteral("Asking ") + place + u'…';
}

QString elapsedText(double seconds)
{
    return QStringLiteral("Working… ") + durationText(seconds);
}

QString statusText(const FixSession& session, double elapsedSeconds)
{
    switch (session.phase().kind()) {
    case FixSession::Phase::Kind::Working:
        return elapsedText(elapsedSeconds);
    case FixSession::Phase::Kind::Done:
        // The order decides which message wins: a capture that cannot be written back hides a
        // refusal, and a refusal hides "No changes". An unchanged result in such a capture
        // therefore still shows the terminal text.
        if (!session.capture().canWriteBack())
            return QStringLiteral("Terminals get no keys from Scrivlet: copy the result");
        if (session.writeBackRefusal())
            return *session.writeBackRefusal();
        if (session.isUnchanged())
            return QStringLiteral("No changes · ") + durationText(session.seconds());
        return session.summaryLine();
    case FixSession::Phase::Kind::Failed:
        return QStringLiteral("Didn’t finish");
    }
    return QString();
}

bool hasChanges(const FixSession& session)
{
    // A missing diff counts as no changes, and so does one with no segments or only Equal ones.
    if (!session.diff())
        return false;
    const QList<TextDiff::Segment>& segments = session.diff()->segments();
    return std::any_of(segments.begin(), segments.end(),
        [](const TextDiff::Segment& segment) { return segment.kind != TextDiff::Kind::Equal; });
}

bool showsPlainResult(const FixSession& session)
{
    const QString& id = session.action().id;
    // Own words rule out the plain result even when the action's id is one of these two.
    return !session.customInstructions() && (id == QLatin1String("prompt") || id == QLatin1String("summarize"))
        && !session.showChanges();
}

QString showChangesToggleText(bool showChanges)
{
    // The text names what a press will do, not the present state.
    return showChanges ? QStringLiteral("Show the clean result") : QStringLiteral("Show every change");
}

QString recoveryLabel(FixSession::Recovery recovery)
{
    switch (recovery) {
    case FixSession::Recovery::Retry:
        return QStringLiteral("Try Again");
    case FixSession::Recovery::OpenModels:
        return QStringLiteral("Open Models");
    case FixSession::Recovery::OpenProviders:
        return QStringLiteral("Open Providers");
    case FixSession::Recovery::OpenAccessibility:
        return QStringLiteral("Allow Access");
    }
    return QString();
}

QString chipShortcutSuffix(int index)
{
    // Positions count from 0 and keys from 1, so 8 gives Ctrl+9 and 9 gives nothing. The limit has
    // to match chipKeyCount in PreviewView.cpp, or a tooltip would promise a key that does
    // nothing.
    if (index < 0 || index >= 9)
        return QString();
    return QStringLiteral(" (Ctrl+") + QString::number(index + 1) + u')';
}

QString chipToolTip(const QString& title, bool isCurrent, int index)
{
    if (isCurrent)
        return QStringLiteral("Run ") + title + QStringLiteral(" again") + chipShortcutSuffix(index);
    return title + QStringLiteral(" on the same text") + chipShortcutSuffix(index);
}

QString memoryToolTip(const FixSession& session)
{
    // The heading is the first entry of the list, so the join puts a line break before each memory
    // and none after the last.
    QStringList lines {
        QStringLiteral("Used ") + memoryCountText(session.memories().size()) + QStringLiteral(" from your memory:")};
    for (const QString& text : memoryTexts(session))
        lines << QStringLiteral("• ") + text;
    return lines.join(u'\n');
}

QString memoryAccessibleName(const FixSession& session)
{
    return QStringLiteral("Used ") + memoryCountText(session.memories().size()) + QStringLiteral(": ")
        + memoryTexts(session).join(QStringLiteral("; "));
}

} // namespace scrivlet::PreviewTexts
