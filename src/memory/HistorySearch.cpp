/*
 * Narrows the history to the records that match a search, then settles which of those shown is
 * selected. Both work on the lists handed in and keep no state.
 */
#include "memory/HistorySearch.h"

#include <algorithm>

namespace scrivlet {
namespace {

bool isSpaceOrTab(QChar character)
{
    return character == u' ' || character == u'\t';
}

QString trimmedSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // For blank text `start` reaches `end`, the second loop does not run and the result is empty.
    while (start < end && isSpaceOrTab(text[start]))
        ++start;
    while (end > start && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QList<FixRecord> filteredRecords(const QList<FixRecord>& records, const QString& search)
{
    // Inner spaces stay part of the query: "\t Big Mail " becomes "big mail".
    const QString query = trimmedSpacesAndTabs(search).toLower();
    if (query.isEmpty())
        return records;
    QList<FixRecord> kept;
    // Each field is searched on its own, so a query cannot match across two of them.
    std::copy_if(records.begin(), records.end(), std::back_inserter(kept), [&](const FixRecord& record) {
        return record.original.toLower().contains(query) || record.result.toLower().contains(query)
            || record.appName.toLower().contains(query) || record.actionName.toLower().contains(query);
    });
    return kept;
}

std::optional<FixRecord> selectedRecord(const QList<FixRecord>& shown, const std::optional<QUuid>& chosen)
{
    if (chosen) {
        const auto found
            = std::find_if(shown.begin(), shown.end(), [&](const FixRecord& record) { return record.id == *chosen; });
        if (found != shown.end())
            return *found;
    }
    if (shown.isEmpty())
        return std::nullopt;
    return shown.first();
}

} // namespace scrivlet
