#pragma once

#include "shell/SupportClient.h"
#include "shell/SupportRequest.h"

#include <QObject>
#include <QString>

namespace scrivlet {

// What the support form holds, as the user left it.
struct SupportDraft
{
    SupportRequest::Kind kind = SupportRequest::Kind::problem;
    QString email;
    QString subject;
    QString message;
    bool includeDetails = true;

    bool operator==(const SupportDraft&) const = default;
};

// The support form's draft while the program runs: a message written and not sent is still there
// when the form opens again, after Cancel, Escape or the window's close button. It is emptied once
// the message is sent, and never written to disk. It also knows whether the message is on its way,
// so a form opened again while it is does not send it a second time, and tells whichever form is
// open how the sending ended. Main thread only.
class SupportDraftStore : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    const SupportDraft& draft() const { return m_draft; }
    void setDraft(const SupportDraft& draft);
    // Back to an empty form.
    void clear();

    // Whether the message is on its way: from `beginSending` until `endSending`.
    bool isSending() const { return m_sending; }
    void beginSending();
    // The service answered `result` for the message from `email`, or the sending failed.
    void endSending(const Expected<QString, SupportError>& result, const QString& email);

signals:
    void changed();
    void sendingEnded(const Expected<QString, SupportError>& result, const QString& email);

private:
    SupportDraft m_draft;
    bool m_sending = false;
};

} // namespace scrivlet
