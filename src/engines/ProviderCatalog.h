#pragma once

#include "engines/ProviderDefinition.h"

#include <QList>

namespace scrivlet {

// The eighteen services the program can talk to with the user's own key or server, in the order
// the settings list them. Built once, on first use; never changes.
const QList<ProviderDefinition>& providerCatalog();

// A user-added OpenAI-compatible API: `id` is "custom-" and 8 lowercase hexadecimal digits, `name`
// the configuration's customName ("Custom API" when empty; not trimmed).
ProviderDefinition customProviderDefinition(const QString& id, const QString& name);

} // namespace scrivlet
