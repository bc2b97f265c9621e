#pragma once

#include "memory/FixRecord.h"
#include "memory/MemoryItem.h"
#include "platform/RunningApplication.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace scrivlet {

// The texts of the Memory pane. Pure functions.
namespace MemoryTexts {

// The header's pill: "Empty", or "3 on this computer".
QString countPill(qsizetype count);
// The preview card's heading for that many chosen memories.
QString previewHeading(qsizetype matches);
// The caption under a memory: the pin, where it was learned, how often it was used (left out for a
// pinned memory never used) and when it was made, joined with " · ".
QString caption(const MemoryItem& item, const QDateTime& now);
// "No memories match “…”." with the search exactly as typed.
QString noMatch(const QString& search);
// A suggestion chip's label: trimmed of spaces, "…" where the suggestion goes on.
QString suggestionLabel(const QString& suggestion);
// The suggestions the add form offers for a kind.
QStringList suggestions(MemoryKind kind);
// The add form's placeholder for a kind.
QString placeholder(MemoryKind kind);

// The apps the add form's scope menu offers, at most 20: those of the recent fixes (newest first,
// not `ownName`), then those of the memories (in the store's order), then the running applications
// other than `ownDesktopEntryId`, sorted by name ignoring case. Each name once, compared exactly.
QStringList scopeAppNames(const QList<FixRecord>& records, const QList<MemoryItem>& memories,
    const QList<RunningApplication>& running, const QString& ownName, const QString& ownDesktopEntryId);

} // namespace MemoryTexts
} // namespace scrivlet
