#pragma once

#include "core/CancelToken.h"
#include "memory/MemoryRanker.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace scrivlet {

class MemoryStore;

// The Memory pane's preview of a draft: which memories a rewrite of the Find field's text would take
// along. Each change of the text cancels the lookup under way. A text of fewer than 4 words empties
// the preview at once; a draft is looked up after a short quiet spell, and only the lookup of the
// text still shown may land. Destroying the preview cancels its lookup. Main thread.
class MemoryDraftPreview : public QObject
{
    Q_OBJECT

public:
    // The memories chosen for a text, best first.
    using Lookup = std::function<QCoro::Task<QList<MemoryRanker::Match>>(QString text)>;

    static constexpr std::chrono::milliseconds quietSpell {200};

    // Looks drafts up in `store` as a request from no particular app would, with similarity on.
    explicit MemoryDraftPreview(MemoryStore& store, QObject* parent = nullptr);
    explicit MemoryDraftPreview(Lookup lookup, QObject* parent = nullptr);
    ~MemoryDraftPreview() override;

    const QList<MemoryRanker::Match>& matches() const { return m_matches; }

    // The Find field's text changed (or the pane came up with it).
    void setText(const QString& text);

signals:
    void matchesChanged();

private:
    QCoro::Task<> lookUp(QString text, CancelToken token);
    void setMatches(QList<MemoryRanker::Match> matches);

    Lookup m_lookup;
    CancelToken m_running;
    QList<MemoryRanker::Match> m_matches;
};

} // namespace scrivlet
