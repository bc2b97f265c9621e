#pragma once

#include "memory/MemoryItem.h"
#include "memory/MemoryKind.h"
#include "memory/MemoryRanker.h"
#include "memory/StoredListFile.h"
#include "platform/Clock.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace scrivlet {

class MemorySemantics;

// The user's personal memory: every memory, newest first, kept in "memory.json" and rewritten whole
// after every change. The one way into ranking: `relevant` asks the scorer for similarities in broad
// mode and hands the whole list to MemoryRanker. Main thread only.
class MemoryStore : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype largestCount = 1000;
    static constexpr qsizetype largestLearnedCount = 100;
    static constexpr qsizetype longestText = 500;
    static constexpr qsizetype longestLearnedText = 400;

    // "memory.json" in the data folder.
    static QString defaultFilePath();

    // Loads the file once, now. `semantics` may be null: ranking then goes by words alone.
    MemoryStore(const QString& filePath, MemorySemantics* semantics, const Clock& clock, QObject* parent = nullptr);

    const QList<MemoryItem>& items() const { return m_items; }
    // A direct assignment (forgetting everything) does not save; the caller calls save().
    void setItems(const QList<MemoryItem>& items);
    QList<MemoryItem> items(MemoryKind kind) const;

    // The memories that go with a request about `text` from `app`, best first. Suspends only to ask
    // the scorer, in broad mode, when some unpinned learned or in-scope about memory exists.
    QCoro::Task<QList<MemoryRanker::Match>> relevant(QString text, std::optional<QString> app, bool semantic);
    // Queues the vectors of every about and learned memory on the scorer, so the first request does
    // not wait for them.
    void prepareSemantics();

    void markUsed(const QList<QUuid>& ids);
    // Keeps a fixed text as a learned example; false when it is too short, mostly not words, or too
    // like one already learned.
    bool learn(const QString& text, const std::optional<QString>& app);
    // The new item; the stored one of the same kind whose text is the same but for case, accents
    // and outer spaces and punctuation; or none when the text is empty once clipped.
    std::optional<MemoryItem> add(const QString& text, MemoryKind kind, const std::optional<QString>& app, bool pinned);
    void update(const MemoryItem& item);
    // Gives the stored memory `id` a new text, as `update` would, and keeps everything else as it
    // is stored now: a use counted or a pin set while the user was editing stays.
    void editText(const QUuid& id, const QString& text);
    // A removal or a clearing that could not be written comes back: the removed memories would
    // return at the next start.
    std::optional<FileWriteError> remove(const QUuid& id);
    void togglePin(const QUuid& id);
    // Forgets every memory of `kind`; no kind: every memory, and every copy of an unreadable memory
    // file kept beside the file too. When the file cannot be rewritten or removed the memories stay,
    // as they would come back at the next start, and the failure comes back; so does a copy that
    // could not be removed.
    std::optional<FileWriteError> clear(std::optional<MemoryKind> kind);
    std::optional<FileWriteError> save();

    // "memory.json" where this store keeps it (present only while it holds a memory).
    QString filePath() const { return m_file.path(); }
    // Where an unreadable memory file was moved by the first save, or empty.
    QString setAsidePath() const { return m_file.setAsidePath(); }

    // How a text becomes a memory (no state; the palette uses them too).

    // Trims the text, turns CR LF into LF, shrinks runs of blank lines to one, and shortens a text of
    // more than `max` characters: at the last sentence end or line break past the middle of the first
    // `max` characters, else at `max` characters followed by "…".
    static QString clip(const QString& text, qsizetype max);
    // about, style or word (never learned): a style opener makes a rule; a long or punctuated text is
    // about the writer; a few capitalised words are a word to spell.
    static MemoryKind guessKind(const QString& text);
    // The text after "remember that ", "remember:" or "remember " (any case) at the start of a palette
    // query; none when the query is no remember command or nothing follows the command word.
    static std::optional<QString> parseRemember(const QString& query);
    // Trimmed of white space; none when nothing is left.
    static std::optional<QString> normalizedApp(const std::optional<QString>& app);

signals:
    void itemsChanged();

private:
    void load();
    void changeItems(QList<MemoryItem> items);
    void enforceLimit(QList<MemoryItem>& items) const;
    void warmUp(const QString& text);

    StoredListFile m_file;
    MemorySemantics* m_semantics;
    const Clock& m_clock;
    QList<MemoryItem> m_items;
};

} // namespace scrivlet
