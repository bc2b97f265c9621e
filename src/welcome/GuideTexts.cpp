/*
 * Works out the guide's wording from the values passed in and keeps nothing between calls, so a
 * text must be asked for again when the shortcut, engine or download behind it changes.
 */
#include "welcome/GuideTexts.h"

#include "model/ActionStore.h"
#include "model/WritingAction.h"

#include <cmath>

namespace scrivlet {

KeyCombo defaultFixShortcut()
{
    return KeyCombo {.keyCode = 5, .modifierMask = 0x1800, .keyLabel = QStringLiteral("G")};
}

std::optional<KeyCombo> guideFixShortcut(const ActionStore& actions)
{
    const std::optional<WritingAction> fix = actions.action(QStringLiteral("fix"));
    if (!fix)
        return defaultFixShortcut();
    // An action stored without a shortcut passes its empty value on; fixShortcutText is what turns
    // that into the default.
    return fix->shortcut;
}

QString fixShortcutText(const ActionStore& actions)
{
    return guideFixShortcut(actions).value_or(defaultFixShortcut()).displayText();
}

QString welcomeDescription(const QString& shortcut)
{
    return QStringLiteral("Select text in any app and press %1. I’ll fix the spelling, grammar, and punctuation right "
                          "where you typed it.")
        .arg(shortcut);
}

QString reopenHint()
{
    return QStringLiteral("Open this guide again any time from Settings › General.");
}

QString practiceSample()
{
    return QStringLiteral("i wanted to let you know that the the report is finised and its ready for you’re review. "
                          "Let me know if their are any changes before Friday.");
}

int downloadPercent(const LocalModelStore::State& state)
{
    using Kind = LocalModelStore::State::Kind;
    // A total below 1 is no usable size, and a total of 0 would make the division below
    // meaningless.
    if ((state.kind != Kind::Downloading && state.kind != Kind::Paused) || state.total < 1)
        return 0;
    // 1999 of 2000 bytes is 99.95 and shows as 99, so 100 appears only once everything has
    // arrived.
    return int(std::trunc(double(state.received) * 100.0 / double(state.total)));
}

PracticeStatus practiceStatus(bool done, const std::optional<EngineDescription>& usable,
    const std::optional<std::pair<QString, LocalModelStore::State>>& downloading)
{
    using Look = PracticeStatus::Look;
    // The finished fix is tested first, so its message stays even if the engine stops being usable
    // afterwards.
    if (done)
        return {
            QStringLiteral("Fixed right where you typed it."), QStringLiteral("checkmark.circle.fill"), Look::Success};
    if (usable) {
        // Local and OnDevice both count as running on this computer and get the chip symbol; other
        // kinds get the cloud.
        const bool onComputer
            = usable->kind == EngineDescription::Kind::Local || usable->kind == EngineDescription::Kind::OnDevice;
        return {QStringLiteral("Using ") + usable->shortName + QStringLiteral(" · ") + usable->place,
            onComputer ? QStringLiteral("cpu") : QStringLiteral("cloud"), Look::Muted};
    }
    if (downloading) {
        return {downloading->first + QStringLiteral(" is still downloading (")
                + QString::number(downloadPercent(downloading->second)) + QStringLiteral("%). Try it once it’s ready."),
            QStringLiteral("arrow.down.circle"), Look::Muted};
    }
    return {QStringLiteral("Pick a model first to try it."), QStringLiteral("exclamationmark.circle"), Look::Warning};
}

} // namespace scrivlet
