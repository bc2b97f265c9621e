/*
 * Shows the support form, sends what it holds and replaces it with a confirmation once the service
 * accepts. The draft, the sending state and the answer live in a SupportDraftStore outside the
 * view, so a form that is closed and opened again picks up where things stand. Edits go through
 * keepDraft() into that store, send() hands a copy of the form to a coroutine independent of the
 * view, and the store's signal brings the outcome back. refresh() is the one place that turns all
 * this state into what the widgets show.
 */
#include "welcome/SupportView.h"

#include "core/CancelToken.h"
#include "core/ServiceEndpoints.h"
#include "core/UnicodeText.h"
#include "core/UserDefaults.h"
#include "platform/Clipboard.h"
#include "shell/UpdateChecker.h"
#include "shell/WindowOpener.h"
#include "ui/AccentButton.h"
#include "ui/Card.h"
#include "ui/CardRow.h"
#include "ui/EscapeCloses.h"
#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/RowText.h"
#include "ui/Spinner.h"
#include "ui/Switch.h"
#include "ui/SymbolLabel.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"
#include "ui/Tiles.h"
#include "welcome/LinkButton.h"
#include "welcome/WrappedText.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

// Names this window to the window opener; Escape, "Cancel" and "Done" all close it by this name.
const QString supportID = QStringLiteral("support");

// The order here is the order in the topic list.
constexpr SupportRequest::Kind topics[]
    = {SupportRequest::Kind::problem, SupportRequest::Kind::question, SupportRequest::Kind::idea};

// Handed to the placeholder label as a function, so each call starts from the muted colour of that
// moment.
QColor faintMuted()
{
    QColor color = PaletteColors::muted();
    color.setAlphaF(0.8);
    return color;
}

QLineEdit* formField(const QString& name, const QString& placeholder)
{
    auto* field = new QLineEdit();
    field->setAccessibleName(name);
    field->setPlaceholderText(placeholder);
    field->setFixedWidth(250);
    return field;
}

} // namespace

// The send as a coroutine of its own, tied to no view, since the window may close while the
// service answers: it still remembers the address of an accepted message, and the draft store
// keeps how it ended for the form open then, the one that sent or one opened since, or the next.
struct SupportSending
{
    // The parameters are taken by value because a coroutine keeps its own copies across the wait,
    // while references to the caller's locals would dangle. The two QPointers turn null if their
    // objects are destroyed meanwhile, so they are checked only after the answer is in.
    static QCoro::Task<> deliver(
        SupportRequest request, QPointer<UserDefaults> defaults, QPointer<SupportDraftStore> draft)
    {
        const SupportClient client(serviceBaseURL());
        // Awaited on a line of its own: GCC 12 mishandles a co_await inside a braced initializer.
        Expected<QString, SupportError> result = co_await client.send(request, CancelToken());
        // The result is moved into the answer, so `result` must not be read after this. The
        // address travels with it because the form's own field may be gone or changed by the time
        // the confirmation names it.
        const SupportAnswer answer {std::move(result), request.email};
        // Only an accepted message updates the remembered address; a failed one leaves the earlier
        // address in place.
        if (answer.result && defaults)
            defaults->setString(SupportView::emailKey(), request.email);
        if (draft)
            draft->endSending(answer);
    }
};

SupportView::SupportView(SupportServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 34, 24, 20);
    layout->setSpacing(0);
    m_form = makeForm();
    layout->addWidget(m_form, 1);
    m_confirmation = makeConfirmation();
    m_confirmation->hide();
    layout->addWidget(m_confirmation, 1);

    // Escape cancels the form as "Cancel" does; one that closes the topic's list only does that.
    closeOnEscape(this, [this] {
        if (!sent())
            m_services.windows.closeWindow(supportID);
    });
    // The link-styled "Check for Updates" shows the keyboard's focus with a ring.
    new FocusRing(this);
    // Qt tells the main Return key from the keypad's Enter, so each needs a shortcut of its own.
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // sent() has to be tested here because canSend() does not look at it: the hidden form
        // still holds the accepted text, and the keys would send it a second time.
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (!sent())
                send();
        });
    }
    // Plain Return presses "Done", and only on the confirmation. While the form is showing, the
    // shortcut has no effect.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (sent())
                m_done->click();
        });
    }

    // The stored draft is loaded before keepDraft() is connected. setPlainText() emits
    // textChanged, and a connection made earlier would write to the draft while it is still being
    // read. Both pages must exist by now too, since filling the fields already runs refresh(). The
    // remembered address comes second, so that it fills only a field the draft left empty.
    loadDraft();
    prefillEmail();
    // A message sent from a form closed since may still be on its way, or its answer waiting: this
    // form shows either, and follows the sending from here on.
    connect(&m_services.draft, &SupportDraftStore::sendingChanged, this, &SupportView::refresh);
    refresh();
    connect(&m_services.updates, &UpdateChecker::checkingChanged, this, &SupportView::refresh);
    // What the user writes is kept as it is written.
    connect(m_email, &QLineEdit::textEdited, this, &SupportView::keepDraft);
    // The line edits use textEdited, which is silent when code sets the text, so a prefilled
    // address alone does not change the draft. QPlainTextEdit has no such signal, so the message
    // reports every change.
    connect(m_subject, &QLineEdit::textEdited, this, &SupportView::keepDraft);
    connect(m_message, &QPlainTextEdit::textChanged, this, &SupportView::keepDraft);
}

// The topic and the details choice are set before the texts, because setting a text runs
// refresh(), which shows both. setCurrentIndex() does not emit `activated`, so nothing is written
// back from here.
void SupportView::loadDraft()
{
    const SupportDraft& draft = m_services.draft.draft();
    m_kind = draft.kind;
    m_includeDetails = draft.includeDetails;
    m_topic->setCurrentIndex(m_topic->findData(int(m_kind)));
    m_email->setText(draft.email);
    m_subject->setText(draft.subject);
    m_message->setPlainText(draft.message);
}

void SupportView::keepDraft()
{
    // The form stays as it is while a sent message waits for its confirmation.
    if (sent())
        return;
    // The whole form is stored on each edit, with the texts untrimmed, so a reopened form shows
    // what was typed. Trimming is left to request().
    m_services.draft.setDraft({m_kind, m_email->text(), m_subject->text(), m_message->toPlainText(), m_includeDetails});
}

// prefillEmail() reads this key and SupportSending writes it, so both must take it from here.
QString SupportView::emailKey()
{
    return QStringLiteral("support.email");
}

QString SupportView::topicLabel(SupportRequest::Kind kind)
{
    switch (kind) {
    case SupportRequest::Kind::problem:
        return QStringLiteral("Something isn’t working");
    case SupportRequest::Kind::question:
        return QStringLiteral("A question");
    case SupportRequest::Kind::idea:
        return QStringLiteral("A feature idea");
    }
    // Reached only by a value outside the kinds above. Without a default case, the compiler can
    // warn when a new kind has no label.
    return {};
}

QString SupportView::subjectPlaceholder(SupportRequest::Kind kind)
{
    return kind == SupportRequest::Kind::idea ? QStringLiteral("What would you like?")
                                              : QStringLiteral("In a few words");
}

QString SupportView::messagePlaceholder(SupportRequest::Kind kind)
{
    switch (kind) {
    case SupportRequest::Kind::problem:
        return QStringLiteral("What happened, and what did you expect? The steps to make it happen again help a lot.");
    case SupportRequest::Kind::question:
        return QStringLiteral("What would you like to know?");
    case SupportRequest::Kind::idea:
        return QStringLiteral("What would make Scrivlet better for you?");
    }
    return {};
}

QWidget* SupportView::makeForm()
{
    auto* form = new QWidget();
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    header->addWidget(new IconTile(QStringLiteral("lifepreserver.fill"), QStringLiteral("47AED8"), 34));
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(
        new ThemedLabel(QStringLiteral("Contact Support"), systemFont(20, QFont::Bold), PaletteColors::ink));
    titles->addWidget(
        new ThemedLabel(QStringLiteral("Send a message straight to the Scrivlet team. We’ll reply by email."),
            systemFont(12.5), PaletteColors::muted));
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addSpacing(4);

    auto* fields = new Card();
    m_topic = new QComboBox();
    m_topic->setAccessibleName(QStringLiteral("Topic"));
    m_topic->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Each entry carries its kind as data, and both loadDraft() and the handler below go by that
    // data. Reordering the list therefore does not change what a choice means.
    for (const SupportRequest::Kind kind : topics)
        m_topic->addItem(topicLabel(kind), int(kind));
    connect(m_topic, &QComboBox::activated, this, [this](int index) {
        m_kind = SupportRequest::Kind(m_topic->itemData(index).toInt());
        keepDraft();
        refresh();
    });
    auto* topicRow = new CardRow(true);
    topicRow->add(new RowText(QStringLiteral("Topic")), 1);
    topicRow->add(m_topic);
    fields->addRow(topicRow);
    m_email = formField(QStringLiteral("Your email"), QStringLiteral("Where we’ll reply"));
    auto* emailRow = new CardRow(true);
    emailRow->add(new RowText(QStringLiteral("Your email"), QStringLiteral("We reply here.")), 1);
    emailRow->add(m_email);
    fields->addRow(emailRow);
    m_subject = formField(QStringLiteral("Subject"), subjectPlaceholder(m_kind));
    auto* subjectRow = new CardRow(false);
    subjectRow->add(new RowText(QStringLiteral("Subject"), QStringLiteral("Optional")), 1);
    subjectRow->add(m_subject);
    fields->addRow(subjectRow);
    column->addWidget(fields);

    auto* messageCard = new Card(10);
    m_message = new QPlainTextEdit();
    m_message->setAccessibleName(QStringLiteral("Message"));
    m_message->setFont(systemFont(13));
    m_message->setMinimumHeight(130);
    m_message->setFrameShape(QFrame::NoFrame);
    m_message->setTabChangesFocus(true);
    FocusRing::ringWhileFocused(m_message);
    clearTextBackground(m_message);
    // The viewport's resizes, not the editor's, decide how wide the placeholder may be;
    // eventFilter() listens for them.
    m_message->viewport()->installEventFilter(this);
    m_placeholder = new ThemedLabel(messagePlaceholder(m_kind), systemFont(13), faintMuted, m_message->viewport());
    m_placeholder->setWordWrap(true);
    // The label lies over the editor's text area, so clicks must pass through it to place the
    // cursor.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    messageCard->addRow(m_message);
    column->addWidget(messageCard, 1);

    auto* detailsCard = new Card();
    auto* detailsRow = new CardRow(false);
    auto* detailsColumn = new QWidget();
    auto* detailsLayout = new QVBoxLayout(detailsColumn);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->setSpacing(2);
    detailsLayout->addWidget(new ThemedLabel(
        QStringLiteral("Include app and computer details"), systemFont(13, QFont::Medium), PaletteColors::ink));
    m_detailsText = new ThemedLabel(QString(), systemFont(11), PaletteColors::muted);
    m_detailsText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detailsLayout->addWidget(m_detailsText);
    detailsRow->add(detailsColumn, 1);
    m_details = new Switch(QStringLiteral("Include app and computer details"));
    connect(m_details, &QAbstractButton::clicked, this, [this](bool on) {
        m_includeDetails = on;
        keepDraft();
        refresh();
    });
    detailsRow->add(m_details);
    detailsCard->addRow(detailsRow);
    column->addWidget(detailsCard);

    auto* never
        = new ThemedLabel(QStringLiteral("Never your writing, memory, or keys."), systemFont(11), PaletteColors::muted);
    never->setContentsMargins(4, 0, 0, 0);
    column->addWidget(never);

    // Starts without a text; refresh() fills it and keeps it hidden while there is no failure.
    m_errorLabel = new SymbolLabel(
        QStringLiteral("exclamationmark.triangle.fill"), QString(), systemFont(11.5), PaletteColors::warningText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setContentsMargins(0, 2, 0, 0);
    column->addWidget(m_errorLabel);

    column->addSpacing(8);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    m_checkUpdates = new LinkButton(QStringLiteral("Already fixed? Check for Updates"), 11.5);
    connect(m_checkUpdates, &QAbstractButton::clicked, this, [this] { m_services.updates.checkNow(); });
    buttons->addWidget(m_checkUpdates, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    m_cancel = new AccentButton(QStringLiteral("Cancel"), false);
    m_cancel->setAccessibleName(m_cancel->text());
    // Closing does not stop a message already on its way, as the sending is not tied to this view.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_services.windows.closeWindow(supportID); });
    buttons->addWidget(m_cancel, 0, Qt::AlignVCenter);
    m_spinner = new Spinner(14);
    buttons->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_send = new AccentButton(QStringLiteral("Send"), true);
    m_send->setAccessibleName(QStringLiteral("Send"));
    m_send->setToolTip(QStringLiteral("Send (Ctrl+↩)"));
    connect(m_send, &QAbstractButton::clicked, this, &SupportView::send);
    buttons->addWidget(m_send, 0, Qt::AlignVCenter);
    column->addLayout(buttons);

    // textChanged also fires when code fills a field, so a loaded draft or a prefilled address
    // updates the Send button. These connections come last because refresh() uses nearly
    // everything built above.
    connect(m_email, &QLineEdit::textChanged, this, &SupportView::refresh);
    connect(m_message, &QPlainTextEdit::textChanged, this, &SupportView::refresh);
    return form;
}

QWidget* SupportView::makeConfirmation()
{
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addStretch(1);
    auto* mark = new SymbolLabel(
        QStringLiteral("checkmark.circle.fill"), QString(), systemFont(46), PaletteColors::successText);
    column->addWidget(mark, 0, Qt::AlignHCenter);
    column->addWidget(new ThemedLabel(QStringLiteral("Message sent"), systemFont(20, QFont::Bold), PaletteColors::ink),
        0, Qt::AlignHCenter);
    // Empty until refresh() sets it from the answer, just before this page is first shown.
    m_reference = new ThemedLabel(QString(), systemFont(12.5), PaletteColors::muted);
    m_reference->setAlignment(Qt::AlignHCenter);
    m_reference->setWordWrap(true);
    m_reference->setFixedWidth(360);
    m_reference->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_reference, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_copy = new AccentButton(QStringLiteral("Copy Reference"), false);
    m_copy->setAccessibleName(m_copy->text());
    // Copies the bare reference the service returned, not the sentence shown above it.
    connect(m_copy, &QAbstractButton::clicked, this, [this] {
        if (const auto accepted = sent())
            m_services.clipboard.setText(accepted->first);
    });
    buttons->addWidget(m_copy);
    m_done = new AccentButton(QStringLiteral("Done"), true);
    m_done->setAccessibleName(m_done->text());
    connect(m_done, &QAbstractButton::clicked, this, [this] { m_services.windows.closeWindow(supportID); });
    buttons->addWidget(m_done);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    return page;
}

// The address and the message are judged after trimming, as request() sends them. A message of "
// ok  " counts 2 characters and is refused, while "ok!" counts 3 and passes.
bool SupportView::canSend(bool isSending, const QString& email, const QString& message)
{
    // Characters as the user sees them: two emoji are two, not four UTF-16 units.
    return !isSending && isValidEmail(UnicodeText::trimmedWhiteSpace(email))
        && UnicodeText::characterCount(UnicodeText::trimmedWhiteSpace(message)) >= 3;
}

bool SupportView::canSend() const
{
    return canSend(isSending(), m_email->text(), m_message->toPlainText());
}

// Takes a snapshot of the form. A subject of nothing but white space stays unset rather than being
// sent empty, and the diagnostics are added only while the switch is on.
SupportRequest SupportView::request() const
{
    SupportRequest request;
    request.kind = m_kind;
    request.email = UnicodeText::trimmedWhiteSpace(m_email->text());
    const QString subject = UnicodeText::trimmedWhiteSpace(m_subject->text());
    if (!subject.isEmpty())
        request.subject = subject;
    request.message = UnicodeText::trimmedWhiteSpace(m_message->toPlainText());
    if (m_includeDetails)
        request.diagnostics = m_services.diagnostics;
    return request;
}

// Gives a text only when an answer is there and it is a failure. sent() covers the opposite case,
// so at most one of the two has a value, and before any answer neither does.
std::optional<QString> SupportView::error() const
{
    const std::optional<SupportAnswer>& answer = m_services.draft.answer();
    if (!answer || answer->result)
        return std::nullopt;
    return answer->result.error().message();
}

std::optional<std::pair<QString, QString>> SupportView::sent() const
{
    const std::optional<SupportAnswer>& answer = m_services.draft.answer();
    if (!answer || !answer->result)
        return std::nullopt;
    // The pair holds the reference first and then the address the message was sent with, which
    // need not be the one in the field now.
    return std::pair(*answer->result, answer->email);
}

void SupportView::send()
{
    // Checked here as well as on the button, because the Ctrl+Return shortcut calls send()
    // directly and a disabled button would not stop it.
    if (!canSend())
        return;
    const SupportRequest sending = request();
    // The store must know of the sending before the coroutine starts. A QCoro task runs at once up
    // to its first wait, so endSending() could otherwise come before beginSending(). The returned
    // task is dropped on purpose; the coroutine runs on without it.
    m_services.draft.beginSending();
    SupportSending::deliver(sending, QPointer(&m_services.defaults), QPointer(&m_services.draft));
}

// Never overwrites an address that is already there, whether it came from the draft or was typed.
void SupportView::prefillEmail()
{
    if (!m_email->text().isEmpty())
        return;
    if (const std::optional<QString> stored = m_services.defaults.string(emailKey()))
        m_email->setText(*stored);
}

// Runs again on any change of the texts, the topic, the sending or the update check, so each step
// must give the same result when repeated. It sets widgets from the state and does not write to
// the draft.
void SupportView::refresh()
{
    // isHidden() asks whether the page was hidden explicitly. isVisible() would not do, as it is
    // false for every child until the window is shown, and the constructor already calls
    // refresh(). Once the confirmation is shown this block is skipped, so the focus is not pulled
    // to "Done" again.
    if (const auto accepted = sent(); accepted && m_confirmation->isHidden()) {
        // The form gives way to the confirmation for good.
        m_reference->setText(m_services.draft.answer()->confirmation());
        wrapWithin(m_reference, 360);
        m_form->hide();
        m_confirmation->show();
        m_done->setFocus();
    }
    holdFieldsWhileSending();

    m_subject->setPlaceholderText(subjectPlaceholder(m_kind));
    m_placeholder->setText(messagePlaceholder(m_kind));
    // Any character, even a space, hides the placeholder.
    m_placeholder->setHidden(!m_message->toPlainText().isEmpty());
    // Placed again after the text changes, since another topic's prompt may wrap to a different
    // height.
    placePlaceholder();

    // setChecked() does not emit `clicked`, so the switch's handler does not run from here.
    m_details->setChecked(m_includeDetails);
    if (m_includeDetails) {
        // The details use the system's fixed-width face, but at the size of the text they replace,
        // so switching them on does not change the text size.
        m_detailsText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        QFont mono = m_detailsText->font();
        mono.setPointSizeF(systemFont(11).pointSizeF());
        m_detailsText->setFont(mono);
        m_detailsText->setText(m_services.diagnostics.summary());
    } else {
        m_detailsText->setFont(systemFont(11));
        m_detailsText->setText(QStringLiteral("Only your email and message are sent."));
    }
    // Comes after the font and the text are both set, since the line breaks depend on both.
    wrapWithin(m_detailsText, 440);

    const std::optional<QString> failure = error();
    m_errorLabel->setText(failure.value_or(QString()));
    m_errorLabel->setHidden(!failure);
    m_checkUpdates->setEnabled(!m_services.updates.isChecking());
    m_spinner->setHidden(!isSending());
    m_send->setText(isSending() ? QStringLiteral("Sending…") : QStringLiteral("Send"));
    // A screen reader says what the button shows.
    m_send->setAccessibleName(m_send->text());
    // Disabled while it cannot send, drawn at 55 % then, but at its full colour while sending.
    m_send->setEnabled(canSend());
    m_send->setDisabledOpacity(isSending() ? 1.0 : 0.55);
}

// Text fields become read-only, so their text can still be selected and copied; the topic list and
// the switch have no such mode and are disabled. The same calls release the form when sending
// ends, so after a failure the user can edit and try again.
void SupportView::holdFieldsWhileSending()
{
    // The request holds the form as it was when Send was pressed: an edit now would never go.
    const bool sending = isSending();
    m_topic->setEnabled(!sending);
    m_email->setReadOnly(sending);
    m_subject->setReadOnly(sending);
    m_message->setReadOnly(sending);
    m_details->setEnabled(!sending);
}

void SupportView::placePlaceholder()
{
    const int inset = 5;
    // The inset is taken off both sides: a viewport 410 wide gives the label 400. The floor of 50
    // keeps the width positive before the layout has given the viewport its real size.
    const int width = m_message->viewport()->width() - 2 * inset;
    m_placeholder->setFixedWidth(std::max(width, 50));
    // The width has to be fixed first, because the height of wrapped text follows from it.
    m_placeholder->adjustSize();
    // The document's margin is where the editor's own first line begins, so the placeholder lines
    // up with typed text.
    const int top = int(m_message->document()->documentMargin());
    m_placeholder->move(inset, top);
}

bool SupportView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_message && watched == m_message->viewport() && event->type() == QEvent::Resize)
        placePlaceholder();
    // The resize is only observed, and passing it on lets the viewport handle it as usual.
    return QWidget::eventFilter(watched, event);
}

void SupportView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Tried on each showing too, as an address may have been stored since the view was built.
    prefillEmail();
    // A form that opens on the answer of a message sent from one closed since: Done has the keys.
    if (!event->spontaneous() && sent())
        m_done->setFocus();
}

// The colour is looked up at each paint, so a repaint after a theme change uses the new one.
void SupportView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ThemePalettes::current().paper.resolved());
}

} // namespace scrivlet
