/*
 * Sorts the texts of memory items into the context's four lists by kind and passes the broad flag
 * through.
 */
#include "memory/MemoryContextFromItems.h"

namespace scrivlet {

MemoryContext memoryContext(const QList<MemoryItem>& items, bool broad)
{
    MemoryContext context;
    context.broad = broad;
    // Within each list the texts keep the order of `items`; empty texts and duplicates are not
    // filtered out.
    for (const MemoryItem& item : items) {
        switch (item.kind) {
        case MemoryKind::About:
            context.facts.append(item.text);
            break;
        case MemoryKind::Style:
            context.preferences.append(item.text);
            break;
        case MemoryKind::Word:
            context.words.append(item.text);
            break;
        case MemoryKind::Learned:
            context.examples.append(item.text);
            break;
        }
    }
    return context;
}

} // namespace scrivlet
