#include "app/FixPipelineWiring.h"

#include "engines/LlamaRuntime.h"
#include "engines/LocalModelStore.h"
#include "fix/FixCoordinator.h"
#include "fix/HotKeyCenter.h"
#include "memory/HistoryStore.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "shell/AppState.h"
#include "shell/EngineReconciliation.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace scrivlet {

namespace {

// The settings whose change needs work outside their store.
bool needsApplying(Preferences::Setting setting)
{
    switch (setting) {
    case Preferences::Setting::PaletteShortcut:
    case Preferences::Setting::KeepModelLoadedMinutes:
    case Preferences::Setting::ShowInTaskbar:
    case Preferences::Setting::HistoryRetentionDays:
    case Preferences::Setting::AppearanceMode:
        return true;
    default:
        return false;
    }
}

} // namespace

void wireFixPipeline(AppState& state, FixCoordinator& coordinator, HotKeyCenter& hotKeys)
{
    const QPointer<FixCoordinator> guarded(&coordinator);
    const auto registerShortcuts = [guarded] {
        if (guarded)
            guarded->registerShortcuts();
    };
    state.actions().onChange = registerShortcuts;
    state.setOnPauseChange(registerShortcuts);
    QObject::connect(
        &state.shortcutRecording(), &ShortcutRecording::started, &coordinator, [&hotKeys] { hotKeys.unregisterAll(); });
    QObject::connect(&state.shortcutRecording(), &ShortcutRecording::ended, &coordinator, registerShortcuts);

    // Preferences announce a change before storing it, so the pass that reads the new values runs
    // on a later turn of the event loop; several changes in one turn make one pass.
    const auto pending = std::make_shared<bool>(false);
    QObject::connect(
        &state.prefs(), &Preferences::changed, &coordinator, [&state, guarded, pending](Preferences::Setting setting) {
            if (!needsApplying(setting) || *pending)
                return;
            *pending = true;
            QTimer::singleShot(0, &state, [&state, guarded, pending] {
                *pending = false;
                if (guarded)
                    guarded->registerShortcuts();
                LlamaRuntime::shared().setKeepLoadedSeconds(double(state.prefs().keepModelLoadedMinutes()) * 60.0);
                // The taskbar lists windows, so the taskbar switch needs nothing here, and the
                // theme follows the appearance by itself (Theme::follow).
                state.history().prune(int(state.prefs().historyRetentionDays()));
            });
        });

    // The local model list changed: repair the engine choices that name a model no longer there.
    state.models().setOnChange([&state] { reconcileEngines(state); });

    coordinator.registerShortcuts();
}

} // namespace scrivlet
