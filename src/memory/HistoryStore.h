#pragma once

#include "memory/FixRecord.h"
#include "memory/StoredListFile.h"
#include "platform/Clock.h"

#include <QList>
#include <QObject>

namespace scrivlet {

// The recent fixes, newest first, kept in "recent-fixes.json": at most 500, none older than the
// retention period the user chose; a retention under one day turns the history off. The list keeps
// insertion order, never sorted by date. Main thread only.
class HistoryStore : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype largestCount = 500;

    // "recent-fixes.json" in the data folder.
    static QString defaultFilePath();

    // Loads the file once, now; applies neither the cap nor the retention (the owner prunes).
    HistoryStore(const QString& filePath, const Clock& clock, QObject* parent = nullptr);

    const QList<FixRecord>& records() const { return m_records; }

    void add(const FixRecord& record, int retentionDays);
    // Drops the records older than the retention period; everything when it is under one day.
    void prune(int retentionDays);
    void markReplaced(const QUuid& id);
    // A removal that could not be written comes back, and the record stays, as it would return at
    // the next start.
    std::optional<FileWriteError> remove(const QUuid& id);
    // Forgets every record, removes the file and every copy of an unreadable one kept beside it.
    // When the file cannot be removed the records stay, as they would come back at the next start,
    // and the failure comes back; so does a copy that could not be removed.
    std::optional<FileWriteError> clearAll();

    // Where an unreadable history file was moved by the first save, or empty.
    QString setAsidePath() const { return m_file.setAsidePath(); }

signals:
    void recordsChanged();

private:
    void load();
    void setRecords(QList<FixRecord> records);
    std::optional<FileWriteError> save();

    StoredListFile m_file;
    const Clock& m_clock;
    QList<FixRecord> m_records;
};

} // namespace scrivlet
