#pragma once

#include "engines/SecretStore.h"

#include <optional>

namespace scrivlet {

class AppState;

// Forgets every saved provider key. A default engine on a provider (which may now lack its key)
// moves to the first engine that can still run (a downloaded model, the on-device model, a provider
// that needs no key), or to none; a default on this computer stays. When the keys cannot be deleted
// they stay saved, the default stays, and the error comes back.
std::optional<SecretStoreError> removeAllProviderKeys(AppState& state);

} // namespace scrivlet
