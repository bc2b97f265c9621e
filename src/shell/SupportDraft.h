#pragma once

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
// the message is sent, and never written to disk. Main thread only.
class SupportDraftStore : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    const SupportDraft& draft() const { return m_draft; }
    void setDraft(const SupportDraft& draft);
    // Back to an empty form.
    void clear();

signals:
    void changed();

private:
    SupportDraft m_draft;
};

} // namespace scrivlet
