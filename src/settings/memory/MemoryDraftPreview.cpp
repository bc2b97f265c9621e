#include "settings/memory/MemoryDraftPreview.h"

#include "core/Observable.h"
#include "core/Pause.h"
#include "memory/MemorySearch.h"
#include "memory/MemoryStore.h"

namespace scrivlet {

MemoryDraftPreview::MemoryDraftPreview(MemoryStore& store, QObject* parent)
    : MemoryDraftPreview([&store](QString text) { return store.relevant(std::move(text), std::nullopt, true); }, parent)
{ }

MemoryDraftPreview::MemoryDraftPreview(Lookup lookup, QObject* parent)
    : QObject(parent)
    , m_lookup(std::move(lookup))
{ }

MemoryDraftPreview::~MemoryDraftPreview()
{
    m_running.cancel();
}

void MemoryDraftPreview::setText(const QString& text)
{
    m_running.cancel();
    m_running = CancelToken();
    if (!isMemoryDraft(text)) {
        setMatches({});
        return;
    }
    lookUp(text, m_running);
}

QCoro::Task<> MemoryDraftPreview::lookUp(QString text, CancelToken token)
{
    // A cancelled wait is no failure: the text changed, and the next lookup has taken over.
    const PauseOutcome waited = co_await pause(quietSpell, token);
    if (waited == PauseOutcome::Cancelled)
        co_return;
    QList<MemoryRanker::Match> matches = co_await m_lookup(text);
    // The text may have changed, or the pane closed, while the memories were ranked. The token, a
    // copy in this frame, tells both: a new text and the destructor cancel it.
    if (token.isCancelled())
        co_return;
    setMatches(std::move(matches));
}

void MemoryDraftPreview::setMatches(QList<MemoryRanker::Match> matches)
{
    if (assignIfChanged(m_matches, std::move(matches)))
        emit matchesChanged();
}

} // namespace scrivlet
