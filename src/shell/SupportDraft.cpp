#include "shell/SupportDraft.h"

#include "core/Observable.h"

namespace scrivlet {

void SupportDraftStore::setDraft(const SupportDraft& draft)
{
    if (assignIfChanged(m_draft, draft))
        emit changed();
}

void SupportDraftStore::clear()
{
    setDraft(SupportDraft());
}

} // namespace scrivlet
