#pragma once

#include "shell/SupportClient.h"
#include "shell/SupportDraft.h"
#include "shell/SupportRequest.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace scrivlet {

class AccentButton;
class Clipboard;
class LinkButton;
class Spinner;
class Switch;
class SymbolLabel;
class UpdateChecker;
class UserDefaults;
class WindowOpener;

// What the support form reaches: the windows (to close its own), the update checker, the settings
// store that remembers the reply address, the clipboard for the reference, and the details that
// go along when the user agrees.
struct SupportServices
{
    WindowOpener& windows;
    UpdateChecker& updates;
    UserDefaults& defaults;
    Clipboard& clipboard;
    SupportRequest::Diagnostics diagnostics;
    // Where the form keeps what was written while the program runs, whether it is on its way and
    // how its sending ended.
    SupportDraftStore& draft;
};

// The Contact Support window's content: a topic, the reply address, an optional subject, the
// message and whether the program's and computer's details go along; sent to the maker's service,
// after which the form gives way to the reference the service returned. Only the address of an
// accepted message is kept on disk ("support.email"); what is written stays in the draft store
// while the program runs, so closing the form (Cancel, Escape) loses nothing, and a sent message
// empties it. While the message is on its way the form takes no edits (what it holds is what
// goes) and Send is unavailable. A send goes on when the window closes; its answer then stores the
// address and empties the draft, and stays in the store: the form open then, or the next one,
// shows the reference or why the message did not go (with what was written), until it is closed.
// The form redraws from the store. The send button's accessible name says what it shows
// ("Sending…").
class SupportView : public QWidget
{
    Q_OBJECT

public:
    explicit SupportView(SupportServices services, QWidget* parent = nullptr);

    // The settings key of the remembered reply address.
    static QString emailKey();

    // The three topics' texts.
    static QString topicLabel(SupportRequest::Kind kind);
    static QString subjectPlaceholder(SupportRequest::Kind kind);
    static QString messagePlaceholder(SupportRequest::Kind kind);

    // Whether a message can go: not sending, a valid address and at least three characters of
    // message once trimmed.
    static bool canSend(bool isSending, const QString& email, const QString& message);
    bool canSend() const;
    // The request the form would send now.
    SupportRequest request() const;
    // Sends the form; nothing while it cannot be sent.
    void send();
    // Fills in the remembered address when the field is empty.
    void prefillEmail();

    bool isSending() const { return m_services.draft.isSending(); }
    // Why the last message did not go, when it did not.
    std::optional<QString> error() const;
    // The reference and address of the accepted message, once there is one.
    std::optional<std::pair<QString, QString>> sent() const;

    QComboBox* topicPicker() const { return m_topic; }
    QLineEdit* emailField() const { return m_email; }
    QLineEdit* subjectField() const { return m_subject; }
    QPlainTextEdit* messageEditor() const { return m_message; }
    QLabel* messagePlaceholderLabel() const { return m_placeholder; }
    Switch* detailsSwitch() const { return m_details; }
    QLabel* detailsLabel() const { return m_detailsText; }
    SymbolLabel* errorLabel() const { return m_errorLabel; }
    LinkButton* checkForUpdatesButton() const { return m_checkUpdates; }
    AccentButton* sendButton() const { return m_send; }
    AccentButton* cancelButton() const { return m_cancel; }
    QWidget* confirmation() const { return m_confirmation; }
    QLabel* referenceLabel() const { return m_reference; }
    AccentButton* copyReferenceButton() const { return m_copy; }
    AccentButton* doneButton() const { return m_done; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct SupportSending;

    QWidget* makeForm();
    QWidget* makeConfirmation();
    void refresh();
    // Takes no edits while the message is on its way.
    void holdFieldsWhileSending();
    void placePlaceholder();
    // Fills the form from the draft store, and writes the form to it after the user's edits.
    void loadDraft();
    void keepDraft();

    SupportServices m_services;
    SupportRequest::Kind m_kind = SupportRequest::Kind::problem;
    bool m_includeDetails = true;

    QWidget* m_form = nullptr;
    QComboBox* m_topic = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QLabel* m_placeholder = nullptr;
    Switch* m_details = nullptr;
    QLabel* m_detailsText = nullptr;
    SymbolLabel* m_errorLabel = nullptr;
    LinkButton* m_checkUpdates = nullptr;
    Spinner* m_spinner = nullptr;
    AccentButton* m_cancel = nullptr;
    AccentButton* m_send = nullptr;
    QWidget* m_confirmation = nullptr;
    QLabel* m_reference = nullptr;
    AccentButton* m_copy = nullptr;
    AccentButton* m_done = nullptr;
};

} // namespace scrivlet
