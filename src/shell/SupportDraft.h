#pragma once

#include "shell/SupportClient.h"
#include "shell/SupportRequest.h"

#include <QObject>
#include <QString>

#include <optional>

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

// How the sending of a support message ended: the reference the service gave it, or why it did
// not go; and the address it was sent from.
struct SupportAnswer
{
    Expected<QString, SupportError> result;
    QString email;

    // "Your reference is … We’ll reply to …", for an accepted message.
    QString confirmation() const;

    bool operator==(const SupportAnswer&) const = default;
};

// The support form's draft while the program runs: a message written and not sent is still there
// when the form opens again, after Cancel, Escape or the window's close button. It is emptied once
// the message is sent, and never written to disk. It also knows whether the message is on its way,
// so a form opened again while it is does not send it a second time, and keeps how the sending
// ended until a form has shown it: whichever form is open then, or the next one. Main thread only.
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
    // The message goes; the last answer is forgotten.
    void beginSending();
    // The service answered the message, or the sending failed. An accepted message empties the
    // draft.
    void endSending(const SupportAnswer& answer);

    // How the last sending ended, until a form that showed it is closed or another message goes.
    const std::optional<SupportAnswer>& answer() const { return m_answer; }
    // A form showed the answer and is closed: the next one starts from the draft alone.
    void dismissAnswer();

signals:
    // The draft changed.
    void changed();
    // Whether a message is on its way, or the answer, changed.
    void sendingChanged();
    // The sending of a message has just ended with `answer`.
    void answered(const SupportAnswer& answer);

private:
    SupportDraft m_draft;
    bool m_sending = false;
    std::optional<SupportAnswer> m_answer;
};

} // namespace scrivlet
