/*
 * Presents a test run of an action on sample text. Run hands the current action and sample to the
 * tester; the tester's change signal then leads back to refresh(), which derives the whole display
 * from the tester, the resolved engine and the sample. No widget is updated step by step
 * elsewhere, so a new piece of state belongs in refresh() together with a signal that triggers it.
 * The state and the tester are held by reference and must outlive the panel.
 */
#include "settings/actions/TryItPanel.h"

#include "core/UnicodeText.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "settings/actions/ActionTester.h"
#include "shell/AppState.h"
#include "ui/AccentButton.h"
#include "ui/CardTextEdit.h"
#include "ui/DiffText.h"
#include "ui/Divider.h"
#include "ui/Fonts.h"
#include "ui/Pill.h"
#include "ui/PlainText.h"
#include "ui/SemanticColors.h"
#include "ui/Spinner.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

// Reads the current palette at the time of the call. The labels are given this function and not a
// fixed colour.
QColor ink()
{
    return ThemePalettes::current().ink.resolved();
}

QColor muted()
{
    return ThemePalettes::current().muted.resolved();
}

ThemedLabel* wrappingLabel(double points, ThemedLabel::ColorSource color)
{
    auto* label = new ThemedLabel(QString(), systemFont(points), std::move(color));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

TryItPanel::TryItPanel(AppState& state, ActionTester& tester, std::function<WritingAction()> action, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_tester(tester)
    , m_action(std::move(action))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_sample = new CardTextEdit(QStringLiteral("Sample text"), 13, 54);
    // Typing affects whether Run is enabled and what the stats line says. refresh() uses widgets
    // created further down, so the text must not be changed between here and the end of the
    // constructor.
    connect(m_sample, &QPlainTextEdit::textChanged, this, &TryItPanel::refresh);
    layout->addWidget(m_sample);

    auto* runRow = new QHBoxLayout;
    runRow->setSpacing(8);
    m_pill = new Pill(QString());
    runRow->addWidget(m_pill);
    runRow->addStretch(1);
    m_spinner = new Spinner(14);
    m_spinner->setAccessibleName(QStringLiteral("Running"));
    runRow->addWidget(m_spinner);
    m_stop = new AccentButton(QStringLiteral("Stop"), false);
    m_stop->setAccessibleName(QStringLiteral("Stop"));
    connect(m_stop, &QAbstractButton::clicked, this, [this] { m_tester.stop(); });
    runRow->addWidget(m_stop);
    auto* run = new AccentButton(QStringLiteral("Run"), true);
    run->setLeadingSymbol(QStringLiteral("play.fill"), 10, 12);
    run->setToolTip(QStringLiteral("Run it on the sample text"));
    run->setAccessibleName(QStringLiteral("Run"));
    run->setAccessibleDescription(QStringLiteral("Run it on the sample text"));
    // The action and the sample are read at the click, so a run uses the latest edits and not
    // those from when the panel was made.
    connect(run, &QAbstractButton::clicked, this, [this] { m_tester.run(m_action(), sample()); });
    m_run = run;
    runRow->addWidget(m_run);
    layout->addLayout(runRow);

    m_divider = new Divider;
    layout->addWidget(m_divider);
    m_streamed = wrappingLabel(13, muted);
    m_streamed->setAccessibleName(QStringLiteral("Reply so far"));
    layout->addWidget(m_streamed);
    m_plainResult = wrappingLabel(13, ink);
    m_plainResult->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_plainResult->setAccessibleName(QStringLiteral("Result"));
    layout->addWidget(m_plainResult);
    m_diffText = new DiffText(TextDiff(), true, 13.5);
    m_diffText->setAccessibleName(QStringLiteral("Result"));
    layout->addWidget(m_diffText);
    m_stats = wrappingLabel(11, muted);
    layout->addWidget(m_stats);
    m_error = wrappingLabel(12, [] { return SemanticColors::warningText.resolved(); });
    layout->addWidget(m_error);

    connect(&m_tester, &ActionTester::changed, this, &TryItPanel::refresh);
    // The engine shown can depend on the action and on the preferences, so changes to either
    // refresh the panel as the tester's do.
    connect(&m_state.actions(), &ActionStore::actionsChanged, this, &TryItPanel::refresh);
    connect(&m_state.prefs(), &Preferences::changed, this, &TryItPanel::refresh);
    refresh();
}

QString TryItPanel::sample() const
{
    return m_sample->toPlainText();
}

void TryItPanel::setSample(const QString& sample)
{
    // setPlainText() resets the cursor and the undo history, so a text that is already there is
    // left alone.
    if (m_sample->toPlainText() != sample)
        m_sample->setPlainText(sample);
}

void TryItPanel::refresh()
{
    const WritingAction action = m_action();
    const std::optional<EngineChoice> choice = m_state.resolvedEngine(&action);
    if (choice) {
        const EngineDescription engine = m_state.describe(*choice);
        // Cloud and self-hosted engines get the accent style, other kinds the green one. Having no
        // engine at all is the orange case below.
        const bool remote
            = engine.kind == EngineDescription::Kind::Cloud || engine.kind == EngineDescription::Kind::SelfHosted;
        m_pill->setText(engine.shortName + QStringLiteral(" · ") + engine.place);
        m_pill->setStyle(remote ? PillStyle::Accent : PillStyle::Green);
        m_pill->setDot(true);
    } else {
        m_pill->setText(QStringLiteral("No model yet"));
        m_pill->setStyle(PillStyle::Orange);
        m_pill->setDot(false);
    }

    const bool running = m_tester.isRunning();
    m_spinner->setVisible(running);
    m_stop->setVisible(running);
    // Run and Stop take turns in the row: just one of them is visible, depending on the tester.
    m_run->setVisible(!running);
    // Needs an engine and some text; a sample of nothing but spaces or line breaks trims to empty
    // and leaves Run disabled.
    m_run->setEnabled(choice && !UnicodeText::trimmedWhiteSpace(sample()).isEmpty());

    // Whether a diff exists decides what is shown. Without one, text received so far appears in
    // the streamed label, or nothing if it is empty. With one, the streamed label gives way to
    // either the plain result or the diff, never both.
    const std::optional<TextDiff>& diff = m_tester.diff();
    const bool plain = diff && m_tester.showsPlainResult();
    const bool streaming = !diff && !m_tester.streamed().isEmpty();
    m_divider->setVisible(diff || streaming);
    m_streamed->setVisible(streaming);
    if (streaming)
        m_streamed->setText(m_tester.streamed());
    m_plainResult->setVisible(plain);
    if (plain)
        m_plainResult->setText(UnicodeText::trimmedWhiteSpace(m_tester.result()));
    m_diffText->setVisible(diff && !plain);
    // refresh() also runs on each change of the sample, so an unchanged diff is not set again.
    if (diff && !plain && m_diffText->diff() != *diff)
        m_diffText->setDiff(*diff);
    m_stats->setVisible(diff.has_value());
    // Worked out from the sample as it is now, not as it was when the run began.
    m_stats->setText(m_tester.statsText(sample()));
    m_stats->setToolTip(plainToolTip(m_tester.memoriesToolTip()));

    m_error->setVisible(m_tester.error().has_value());
    // Without an error the hidden label is emptied too, so an old message does not stay in it.
    m_error->setText(m_tester.error().value_or(QString()));
}

} // namespace scrivlet
