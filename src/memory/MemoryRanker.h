#pragma once

#include "memory/MemoryItem.h"
#include "memory/MemoryTextMatching.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

namespace scrivlet {

// Chooses the memories that fit a request. Pure functions over values: no state, no files, no
// waiting; safe on any thread.
//
// Broad mode (`semantic` true) lets learned sentences take part, lifts memories about the writer by
// their embedding similarity, and allows more of each kind; narrow mode uses words alone and fewer.
namespace MemoryRanker {

// Why a memory was chosen, in the order the Memory pane lists reasons.
enum class Reason { Pinned, Style, Mentioned, Related };

// "Pinned", "Style", "Mentioned", "Related".
QString reasonLabel(Reason reason);

struct Match
{
    MemoryItem item;
    double score = 0;
    Reason reason = Reason::Pinned;

    bool operator==(const Match&) const = default;
};

// The memories (in the store's order, newest first) that go with a request about `text` from `app`,
// best first, within each kind's quota and the mode's character budget. `similarities` maps memory
// ids to embedding similarities; only broad mode uses them.
QList<Match> rank(const QList<MemoryItem>& memories, const QString& text, const std::optional<QString>& app,
    bool semantic, const QHash<QUuid, double>& similarities);

// Token weights over `memories`: ln(N / df + 1) + 0.5, so a rare token weighs more.
QHash<QString, double> idf(const QList<MemoryItem>& memories);

// The lift each memory gets from its similarity: only similarities more than 0.1 above the median
// count, 2.5 per unit above that, at most 0.5. Fewer than 5 similarities give no lift at all.
QHash<QUuid, double> semanticBoosts(const QHash<QUuid, double>& similarities);

} // namespace MemoryRanker

// Orders the Memory pane's search results: more matches first, then the later-made memory.
void sortSearchMatches(QList<std::pair<MemoryItem, qsizetype>>& matches);

// Whether a memory scoped to `appName` (none: every app) is in scope for a text from `app`. App names
// compare ignoring case; no app given compares as the empty name.
bool isInAppScope(const std::optional<QString>& appName, const std::optional<QString>& app);

} // namespace scrivlet
