#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace scrivlet {

// What a memory is. The order is the order every view lists the kinds in.
enum class MemoryKind {
    About, // a fact about the writer
    Style, // a rule of style
    Word, // a name or term to spell exactly
    Learned, // a sentence kept from a replaced fix
};

QList<MemoryKind> allMemoryKinds();

// The name "memory.json" stores ("about", "style", "word", "learned"); names are case-sensitive.
QString memoryKindName(MemoryKind kind);
std::optional<MemoryKind> memoryKindNamed(QStringView name);

// How every view names a kind ("About me", "Style", "Words", "Learned").
QString memoryKindLabel(MemoryKind kind);
// The symbol name and the RRGGBB colour that mark a kind in the Memory pane's lists.
QString memoryKindSymbol(MemoryKind kind);
QString memoryKindColour(MemoryKind kind);
// The sentence the Memory pane shows under a kind.
QString memoryKindDescription(MemoryKind kind);

} // namespace scrivlet
