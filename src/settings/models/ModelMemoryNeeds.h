#pragma once

#include "engines/LocalModelCatalog.h"

namespace scrivlet {

// The computer's memory in whole gigabytes (2^30 bytes), halves rounded up: the note under the
// model list.
int physicalMemoryGB(qint64 memoryBytes);

// Whether a catalog model asks for more than the computer has: its need above the memory in
// gigabytes (not rounded) plus half a gigabyte. A model added from a file never does.
bool needsMoreMemory(const LocalModelInfo& model, qint64 memoryBytes);

} // namespace scrivlet
