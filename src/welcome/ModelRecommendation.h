#pragma once

#include "engines/LocalModelCatalog.h"

#include <QList>

#include <optional>

namespace scrivlet {

// Whether the model fits a computer with `memoryBytes` of memory: the memory in GiB, plus half a
// GiB, is at least what the model needs.
bool fitsMemory(const LocalModelInfo& model, qint64 memoryBytes);

// The model the guide suggests for this computer: the catalog's recommended row (its first row
// marked so, else its first row) when it fits; else "llama-3.2-3b-instruct" when it fits; else the
// catalog's last row. None only for an empty catalog.
std::optional<LocalModelInfo> recommendedModel(const QList<LocalModelInfo>& catalog, qint64 memoryBytes);

} // namespace scrivlet
