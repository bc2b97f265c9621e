/*
 * Holds the support form's state through a sending: beginSending() drops the old answer,
 * endSending() stores the new one, and dismissAnswer() forgets it.
 */
#include "shell/SupportDraft.h"

#include "core/Observable.h"

namespace scrivlet {

QString SupportAnswer::confirmation() const
{
    if (!result)
        return {};
    return QStringLiteral("Your reference is ") + *result + QStringLiteral(". We’ll reply to ") + email
        + QStringLiteral(".");
}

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
    m_answer.reset();
    emit sendingChanged();
}

void SupportDraftStore::endSending(const SupportAnswer& answer)
{
    // Sent: the next form starts empty again.
    if (answer.result)
        clear();
    // Both fields are set before the two signals, so their slots read the finished state. The
    // changed() that clear() may emit comes earlier, while isSending() is still true.
    m_sending = false;
    m_answer = answer;
    emit sendingChanged();
    emit answered(answer);
}

void SupportDraftStore::dismissAnswer()
{
    if (!m_answer)
        return;
    m_answer.reset();
    emit sendingChanged();
}

} // namespace scrivlet
