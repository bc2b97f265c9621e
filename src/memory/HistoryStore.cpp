/*
 * Keeps the fix history in memory and writes it to its file after changes. Edits work on a copy of
 * the list, which setRecords swaps in and announces. Adding, pruning and marking change memory
 * first and then save; removing and clearing write first, so a failed write leaves the list as it
 * was.
 */
#include "memory/HistoryStore.h"

#include "core/Observable.h"
#include "core/ProductFolders.h"

namespace scrivlet {

QString HistoryStore::defaultFilePath()
{
    return ProductFolders::dataFolder() + QStringLiteral("/recent-fixes.json");
}

HistoryStore::HistoryStore(const QString& filePath, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_file(filePath, clock)
    , m_clock(clock)
{
    load();
}

void HistoryStore::load()
{
    // One malformed record makes the whole file unreadable; it is kept for the user.
    if (auto records = m_file.readList<FixRecord>(readFixRecord))
        m_records = std::move(*records);
}

void HistoryStore::setRecords(QList<FixRecord> records)
{
    // The signal goes out only when the list really changed.
    if (assignIfChanged(m_records, std::move(records)))
        emit recordsChanged();
}

std::optional<FileWriteError> HistoryStore::save()
{
    return m_file.writeList(m_records, writeFixRecord);
}

void HistoryStore::add(const FixRecord& record, int retentionDays)
{
    if (retentionDays < 1)
        return;
    QList<FixRecord> records = m_records;
    records.prepend(record);
    // At 500 records the prepend makes 501, and the resize drops the last, the earliest added.
    if (records.size() > largestCount)
        records.resize(largestCount);
    setRecords(std::move(records));
    prune(retentionDays);
    save();
}

void HistoryStore::prune(int retentionDays)
{
    // Pruning only removes records, so an equal count later means nothing was dropped and no write
    // is needed.
    const qsizetype before = m_records.size();
    QList<FixRecord> records = m_records;
    if (retentionDays < 1) {
        records.clear();
    } else {
        // Widened before multiplying, as an int overflows past 24855 days. With 7 days the cut-off
        // lies 604800 seconds back, and a record exactly on it stays.
        const QDateTime cutOff = m_clock.now().addSecs(-qint64(retentionDays) * 86400);
        records.removeIf([&](const FixRecord& record) { return record.date < cutOff; });
    }
    setRecords(std::move(records));
    if (m_records.size() != before)
        save();
}

void HistoryStore::markReplaced(const QUuid& id)
{
    QList<FixRecord> records = m_records;
    const auto found
        = std::find_if(records.begin(), records.end(), [&](const FixRecord& record) { return record.id == id; });
    if (found == records.end())
        return;
    found->replaced = true;
    setRecords(std::move(records));
    save();
}

std::optional<FileWriteError> HistoryStore::remove(const QUuid& id)
{
    QList<FixRecord> records = m_records;
    // An unknown id changes nothing in memory, but the list is still written and a failure
    // reported.
    if (records.removeIf([&](const FixRecord& record) { return record.id == id; }) == 0)
        return save();
    if (auto failure = m_file.writeList(records, writeFixRecord))
        return failure;
    setRecords(std::move(records));
    return std::nullopt;
}

std::optional<FileWriteError> HistoryStore::clearAll()
{
    if (auto failure = m_file.writeList(QList<FixRecord>(), writeFixRecord))
        return failure;
    setRecords({});
    // By now the list is already empty, so a failure here concerns only the set-aside copies.
    return m_file.removeSetAsideCopies();
}

} // namespace scrivlet
