/*
 * Chooses the one status sentence that the menu shows. StatusLineInputs::from copies what is
 * needed out of the stores, and statusLine turns that copy into a text and a dot without reading
 * the stores again. The order of its checks is the order of importance: the first that applies
 * wins and hides the rest, so a pause hides a running download.
 */
#include "app/StatusLine.h"

#include "engines/LocalModelStore.h"
#include "model/Preferences.h"
#include "shell/AppState.h"
#include "shell/PermissionMonitor.h"

namespace scrivlet {

namespace {

// "Qwen3 1.7B Instruct" → "Qwen3 1.7B", "Gemma 3 1B it" → "Gemma 3 1B".
QString downloadName(QString name)
{
    return name.remove(QStringLiteral(" Instruct")).remove(QStringLiteral(" it"));
}

// Rounds down: 999 of 1000 gives 99. A total below 1 counts as 0 percent, which also avoids
// dividing by zero.
int percent(qint64 received, qint64 total)
{
    if (total < 1)
        return 0;
    return int(double(received) / double(total) * 100.0);
}

} // namespace

StatusLineInputs StatusLineInputs::from(AppState& state, QDateTime now)
{
    StatusLineInputs inputs;
    // Without an accessibility bus there is nothing to allow: the menu's own row says so once.
    inputs.trusted = state.permissions().isTrusted() || !state.permissions().isBusAvailable();
    inputs.pausedUntil = state.pausedUntil();
    inputs.now = std::move(now);
    const QList<LocalModelInfo> downloading = state.models().downloadingModels();
    if (!downloading.isEmpty()) {
        const LocalModelStore::State progress = state.models().state(downloading.first().id);
        inputs.download = Download {downloading.first().name, progress.received, progress.total};
    }
    inputs.working = state.isWorking();
    const std::optional<EngineChoice>& engine = state.prefs().defaultEngine();
    // A default engine that is set but not usable leaves readyEngine empty, so the line asks for a
    // model instead of claiming to be ready.
    if (engine && state.isUsable(*engine))
        inputs.readyEngine = state.describe(*engine).engineLabel();
    return inputs;
}

StatusLine statusLine(const StatusLineInputs& inputs, const QLocale& locale)
{
    using Dot = StatusLine::Dot;
    if (!inputs.trusted)
        return {QStringLiteral("Needs Accessibility access"), Dot::Warning};
    // Stored dates come back in UTC: the end is shown in local time.
    if (AppState::isPausedAt(inputs.pausedUntil, inputs.now))
        return {QStringLiteral("Paused until ")
                + locale.toString(inputs.pausedUntil->toLocalTime().time(), QLocale::ShortFormat),
            Dot::Muted};
    if (inputs.download)
        return {QStringLiteral("Downloading %1 · %2%")
                    .arg(downloadName(inputs.download->name))
                    .arg(percent(inputs.download->received, inputs.download->total)),
            Dot::Accent};
    if (inputs.working)
        return {QStringLiteral("Working…"), Dot::Accent};
    if (inputs.readyEngine)
        return {QStringLiteral("Ready · ") + *inputs.readyEngine, Dot::Success};
    return {QStringLiteral("Pick a model to get started"), Dot::Warning};
}

QString fixesTodayLabel(qint64 count)
{
    // Only exactly 1 takes the singular, so a count of 0 reads "0 fixes today".
    return count == 1 ? QStringLiteral("fix today") : QStringLiteral("fixes today");
}

QString typosCaughtLabel(qint64 count)
{
    return count == 1 ? QStringLiteral("typo caught") : QStringLiteral("typos caught");
}

} // namespace scrivlet
