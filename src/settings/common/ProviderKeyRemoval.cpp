/*
 * Deletes the keys first, then moves a provider default only if no saved key is left, whatever the
 * returned error says.
 */
#include "settings/common/ProviderKeyRemoval.h"

#include "engines/ProviderStore.h"
#include "model/Preferences.h"
#include "shell/AppState.h"

namespace scrivlet {

std::optional<SecretStoreError> removeAllProviderKeys(AppState& state)
{
    const std::optional<SecretStoreError> error = state.providers().removeAllKeys();
    if (!state.providers().savedKeys().isEmpty())
        return error;
    const std::optional<EngineChoice> current = state.prefs().defaultEngine();
    if (current && current->isProvider()) {
        // Read after the removal, so engines that needed a deleted key no longer count as
        // available.
        const QList<EngineChoice> available = state.availableEngines();
        state.prefs().setDefaultEngine(available.isEmpty() ? std::nullopt : std::optional(available.first()));
    }
    return error;
}

} // namespace scrivlet
