/*
 * Runs the guide's practice page: a sample text to fix, a status line below it and a button that
 * finishes the setup. The page compares the program's count of practice fixes with the count it
 * saw when it was made, and that alone decides whether the user has succeeded. Signals from the
 * app state, the models, the actions and the preferences all lead to refresh(), which works out
 * every text again from the current state. The finish button works whether or not a fix was made.
 */
#include "welcome/PracticeStep.h"

#include "engines/LocalModelStore.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "shell/AppState.h"
#include "ui/AccentButton.h"
#include "ui/Card.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/SymbolLabel.h"
#include "welcome/GuideTexts.h"
#include "welcome/StepLayout.h"
#include "welcome/WrappedText.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace scrivlet {

PracticeStep::PracticeStep(AppState& state, std::function<void()> finish, QWidget* parent)
    : GuideStep(parent)
    , m_state(state)
    // The page is made anew each time it is shown: only fixes from now on count.
    , m_startCount(state.practiceFixCount())
{
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* card = new Card(12);
    card->setFixedWidth(520);
    m_editor = new QPlainTextEdit(practiceSample());
    m_editor->setAccessibleName(QStringLiteral("Practice text"));
    m_editor->setFont(systemFont(14));
    m_editor->setFixedHeight(96);
    m_editor->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the page's buttons, and Return finishes as on every page: the sample is one
    // paragraph (Shift+Return still breaks a line).
    m_editor->setTabChangesFocus(true);
    m_editor->installEventFilter(this);
    clearTextBackground(m_editor);
    card->addRow(m_editor);
    column->addWidget(card, 0, Qt::AlignHCenter);
    // The holder keeps the status line's place in the column while refresh() deletes and replaces
    // the label inside it.
    m_statusHolder = new QWidget();
    auto* holder = new QVBoxLayout(m_statusHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_statusHolder, 0, Qt::AlignHCenter);

    // Title and subtitle start empty because refresh() sets both before the constructor returns.
    m_layout = new StepLayout(std::nullopt, QString(), QString(), content);
    m_finish = new AccentButton(QStringLiteral("Finish setup"), true);
    // `finish` is moved into the connection, so the parameter must not be used after this line.
    connect(m_finish, &QAbstractButton::clicked, this, [finish = std::move(finish)] { finish(); });
    m_layout->actions()->addWidget(m_finish);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_layout);

    refresh();
    connect(&m_state, &AppState::practiceFixCountChanged, this, &PracticeStep::refresh);
    connect(&m_state, &AppState::enginesChanged, this, &PracticeStep::refresh);
    connect(&m_state.models(), &LocalModelStore::statesChanged, this, &PracticeStep::refresh);
    connect(&m_state.actions(), &ActionStore::actionsChanged, this, &PracticeStep::refresh);
    connect(&m_state.prefs(), &Preferences::changed, this, &PracticeStep::refresh);
}

QAbstractButton* PracticeStep::primaryButton() const
{
    return m_finish;
}

// Qt sends ShortcutOverride before the key press, and a text editor accepts it for keys it wants
// to type. Swallowing the event here leaves it unaccepted, so the shortcut wins. The keypad's
// Enter carries KeypadModifier, which is masked out so that it counts as plain; Shift+Return keeps
// its modifier and reaches the editor.
bool PracticeStep::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plainReturn = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        // Left unclaimed, the key goes to the guide's Return shortcut instead of the editor.
        if (plainReturn)
            return true;
    }
    return GuideStep::eventFilter(watched, event);
}

// With a count of 4 when the page was made, 4 is not done and 5 is.
bool PracticeStep::isDone() const
{
    return m_startCount < m_state.practiceFixCount();
}

void PracticeStep::refresh()
{
    const bool done = isDone();
    m_layout->setTitle(done ? QStringLiteral("You did it! 🎉") : QStringLiteral("Give it a try"));
    m_layout->setSubtitle(done ? QStringLiteral("That’s all there is to it. Press Ctrl+Z to undo, or try another "
                                                "action from the system tray.")
                               : QStringLiteral("Select the text below, then press ")
                + fixShortcutText(m_state.actions()) + QStringLiteral("."));
    m_finish->setText(done ? QStringLiteral("Finish") : QStringLiteral("Finish setup"));
    m_finish->setAccessibleName(m_finish->text());

    // Stays empty both when no default engine is chosen and when the chosen one cannot be used
    // now.
    std::optional<EngineDescription> usable;
    const std::optional<EngineChoice>& choice = m_state.prefs().defaultEngine();
    if (choice && m_state.isUsable(*choice))
        usable = m_state.describe(*choice);
    // Only the first download is reported when several run at once.
    std::optional<std::pair<QString, LocalModelStore::State>> downloading;
    const QList<LocalModelInfo> downloads = m_state.models().downloadingModels();
    if (!downloads.isEmpty())
        downloading = std::pair(downloads.first().name, m_state.models().state(downloads.first().id));
    const PracticeStatus status = practiceStatus(done, usable, downloading);

    // The label is given a function rather than a fixed colour. `look` is captured by value
    // because `status` is gone when refresh() returns.
    const auto color = [look = status.look]() -> QColor {
        switch (look) {
        case PracticeStatus::Look::Success:
            return PaletteColors::successText();
        case PracticeStatus::Look::Warning:
            return PaletteColors::warningText();
        case PracticeStatus::Look::Muted:
            break;
        }
        return PaletteColors::muted();
    };
    const QFont font = done ? systemFont(12.5, QFont::Medium) : systemFont(12);
    // Many signals lead here without changing the status, and an unchanged label is kept rather
    // than rebuilt.
    if (m_status && m_status->text() == status.text && m_status->symbol() == status.symbol)
        return;
    // Deleting the old label also takes it out of the holder's layout. On the first run the
    // pointer is null and the delete does nothing.
    delete m_status;
    m_status = new SymbolLabel(status.symbol, status.text, font, color);
    m_statusHolder->layout()->addWidget(m_status);
    // A child added to a parent already on screen is not visible at once, so it is shown
    // explicitly.
    m_status->show();
}

} // namespace scrivlet
