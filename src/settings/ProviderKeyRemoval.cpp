/*
 * Removes the provider keys, then moves a default engine that was a provider to the first engine
 * still available, or to none.
 */
#include "settings/ProviderKeyRemoval.h"

#include "engines/ProviderStore.h"
#include "model/Preferences.h"
#include "shell/AppState.h"

namespace scrivlet {

void removeAllProviderKeys(AppState& state)
{
    state.providers().removeAllKeys();
    const std::optional<EngineChoice> current = state.prefs().defaultEngine();
    if (!current || !current->isProvider())
        return;
    // Asked only after the removal, so the list reflects it.
    const QList<EngineChoice> available = state.availableEngines();
    state.prefs().setDefaultEngine(available.isEmpty() ? std::nullopt : std::optional(available.first()));
}

} // namespace scrivlet
