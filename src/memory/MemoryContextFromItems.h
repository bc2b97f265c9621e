#pragma once

#include "memory/MemoryItem.h"
#include "model/MemoryContext.h"

#include <QList>

namespace scrivlet {

// The memory notes for prompt assembly from the chosen memories, in ranked order: each text goes to
// the list of its kind (about → facts, style → preferences, word → words, learned → examples),
// keeping the order; `broad` is the mode they were ranked in.
MemoryContext memoryContext(const QList<MemoryItem>& items, bool broad);

} // namespace scrivlet
