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

void SupportDraftStore::beginSending()
{
    m_sending = true;
}

void SupportDraftStore::endSending(const Expected<QString, SupportError>& result, const QString& email)
{
    m_sending = false;
    emit sendingEnded(result, email);
}

} // namespace scrivlet
