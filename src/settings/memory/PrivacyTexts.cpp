/*
 * Chooses the words the Privacy pane shows, from counts, settings and the state of the default
 * engine. No function stores anything or depends on another having run, so a caller can ask again
 * after each change. Where a bare zero would read badly, the empty case is answered before a count
 * is put into the sentence.
 */
#include "settings/memory/PrivacyTexts.h"

#include "model/Preferences.h"
#include "settings/memory/CountText.h"
#include "shell/AppState.h"

namespace scrivlet::PrivacyTexts {

EngineNode engineNode(const AppState& state)
{
    const std::optional<EngineChoice>& choice = state.prefs().defaultEngine();
    // A chosen engine that cannot run now gets the same answer as no choice at all; the test for a
    // choice comes first because the second half dereferences it.
    if (!choice || !state.isUsable(*choice))
        return {QStringLiteral("cpu"), QStringLiteral("Your model"), QStringLiteral("not chosen yet")};
    const EngineDescription description = state.describe(*choice);
    switch (description.kind) {
    case EngineDescription::Kind::Local:
    case EngineDescription::Kind::OnDevice:
        return {QStringLiteral("cpu"), description.shortName, QStringLiteral("on this computer")};
    case EngineDescription::Kind::Cloud:
    case EngineDescription::Kind::SelfHosted:
        // Both remote kinds leave the switch for the return below it. With no default label, a
        // kind that is not listed would also end there and be shown as a cloud.
        break;
    }
    return {QStringLiteral("cloud"), description.shortName, description.destination};
}

QString lastFixAppName(const QList<FixRecord>& records)
{
    // Relies on the list being ordered newest first.
    return records.isEmpty() ? QStringLiteral("Mail") : records.first().appName;
}

QString retentionDetail(qint64 retentionDays)
{
    // Zero and negative values both mean that nothing is kept; 1 is the first value that reaches
    // the counted sentence.
    if (retentionDays < 1)
        return QStringLiteral("Nothing is kept after a fix.");
    return QStringLiteral("Kept on this computer for %1, never synced.")
        .arg(countText(retentionDays, QStringLiteral("day"), QStringLiteral("days")));
}

QString recentFixesTitle(qsizetype records)
{
    return countText(records, QStringLiteral("recent fix"), QStringLiteral("recent fixes"));
}

QString totalFixesDetail(qint64 totalFixes)
{
    return QStringLiteral("%1 fixes since you installed Scrivlet.").arg(totalFixes);
}

QString memoryTitle(qsizetype memories)
{
    if (memories == 0)
        return QStringLiteral("Nothing remembered");
    return countText(memories, QStringLiteral("memory"), QStringLiteral("memories"))
        + QStringLiteral(" on this computer");
}

QString memoryDetail(bool learnFromFixes)
{
    return learnFromFixes ? QStringLiteral("Learning from the fixes you replace.")
                          : QStringLiteral("Learning from fixes is off.");
}

QString keysDetail(qsizetype savedKeys)
{
    if (savedKeys == 0)
        return QStringLiteral("No keys saved.");
    return QStringLiteral("%1 saved encrypted on this computer. Sent only to their own provider.").arg(savedKeys);
}

} // namespace scrivlet::PrivacyTexts
