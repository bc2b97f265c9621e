/*
 * Ties one fix session to the panel's header, content, follow-up and footer sections, and passes
 * what the user presses on to the commands. Session changes arrive through `changed`: streamed
 * text goes straight to the content, and other changes go through refresh(), which brings the
 * sections up to date before the status, shortcuts and tab order that depend on them. Header and
 * footer presses leave through later(), while chip keys go to the follow-up section. A timer keeps
 * the status text current while the run works.
 */
#include "palette/PreviewView.h"

#include "model/ActionStore.h"
#include "palette/ColorOpacity.h"
#include "palette/OwnWordsField.h"
#include "palette/PreviewChip.h"
#include "palette/PreviewCommands.h"
#include "palette/PreviewContent.h"
#include "palette/PreviewFollowUp.h"
#include "palette/PreviewFooter.h"
#include "palette/PreviewHeader.h"
#include "palette/PreviewTexts.h"
#include "platform/Clock.h"
#include "ui/AccentButton.h"
#include "ui/FocusRing.h"
#include "ui/PanelChrome.h"
#include "ui/SymbolButton.h"
#include "ui/ThemePalette.h"

#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace scrivlet {

namespace {

constexpr double cornerRadius = 14;
// The chrome's clear margin on each side.
constexpr int chromeMargin = 1;
// chipShortcutSuffix() in PreviewTexts.cpp has the same limit written out; change both together.
constexpr int chipKeyCount = 9;

// A hairline between the panel's sections.
class Divider : public QWidget
{
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), withOpacity(ThemePalettes::current().line.resolved(), 0.7));
    }
};

QKeySequence control(Qt::Key key)
{
    return QKeySequence(Qt::ControlModifier | key);
}

QList<QKeySequence> chipKeys()
{
    QList<QKeySequence> keys;
    // Relies on Qt numbering its digit keys in sequence: index 2 gives Key_3, so the third chip
    // gets Ctrl+3.
    for (int index = 0; index < chipKeyCount; ++index)
        keys << control(Qt::Key(Qt::Key_1 + index));
    return keys;
}

} // namespace

PreviewView::PreviewView(
    std::shared_ptr<FixSession> session, PreviewCommands& commands, ActionStore& actions, QWidget* parent)
    : PreviewView(std::move(session), commands, actions, systemClock(), parent)
{ }

// The commands and the clock are held by reference and have to outlive the view. The start time is
// read once here, so elapsed time counts from the making of the view, not from a time stored in
// the session.
PreviewView::PreviewView(std::shared_ptr<FixSession> session, PreviewCommands& commands, ActionStore& actions,
    const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_session(std::move(session))
    , m_commands(commands)
    , m_clock(clock)
    , m_startedAt(clock.now())
{
    setFixedWidth(panelWidth);
    // The chrome takes its margin on both sides: 480 - 2 * 1 leaves 478 for the content.
    const int innerWidth = panelWidth - 2 * chromeMargin;

    auto* inner = new QWidget;
    auto* stack = new QVBoxLayout(inner);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_header = new PreviewHeader(m_session);
    m_content = new PreviewContent(m_session, innerWidth);
    // The panel's keys pass by the own-words field even while it has the focus.
    const QList<QKeySequence> panelKeys = chipKeys() + QList<QKeySequence> {control(Qt::Key_K), control(Qt::Key_R)};
    // Qt calls slots in the order they were connected. Making this section before the view
    // connects to actionsChanged below lets a connection made in its constructor run first.
    m_followUp = new PreviewFollowUp(m_session, actions, commands, panelKeys);
    m_footer = new PreviewFooter;
    stack->addWidget(m_header);
    stack->addWidget(new Divider);
    stack->addWidget(m_content);
    stack->addWidget(new Divider);
    stack->addWidget(m_followUp);
    stack->addWidget(m_footer);

    m_focusRing = new FocusRing(inner);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new PanelChrome(cornerRadius, inner));

    connect(m_header, &PreviewHeader::closePressed, this, [this] { later([this] { m_commands.closePreview(true); }); });
    connect(
        m_footer, &PreviewFooter::tryAgainPressed, this, [this] { later([this] { m_commands.retry(m_session); }); });
    connect(
        m_footer, &PreviewFooter::copyPressed, this, [this] { later([this] { m_commands.copyResult(m_session); }); });
    connect(
        m_footer, &PreviewFooter::replacePressed, this, [this] { later([this] { m_commands.replace(m_session); }); });
    // Done and Stop make the same call as the close button, so stopping a run also closes the
    // preview.
    connect(m_footer, &PreviewFooter::donePressed, this, [this] { later([this] { m_commands.closePreview(true); }); });
    connect(m_footer, &PreviewFooter::stopPressed, this, [this] { later([this] { m_commands.closePreview(true); }); });
    connect(m_footer, &PreviewFooter::recoveryPressed, this, [this](FixSession::Recovery recovery) {
        later([this, recovery] { m_commands.handleRecovery(recovery, m_session); });
    });

    addShortcut(control(Qt::Key_R), [this] { m_footer->tryAgainButton()->click(); });
    // The button is looked up at each press, not captured, because the footer may have no copy
    // button in the current phase.
    m_copyShortcut = addShortcut(control(Qt::Key_C), [this] {
        if (AccentButton* copy = m_footer->copyButton())
            copy->click();
    });
    // Qt reports the main Return key and the keypad's Enter as different keys, so each needs its
    // own shortcut.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        m_returnShortcuts << addShortcut(QKeySequence(key), [this] { pressProminent(); });
    addShortcut(control(Qt::Key_K), [this] { m_followUp->toggleWritingCustom(); });
    // All nine shortcuts are made once, however many chips there are now; updateShortcuts()
    // switches on those that have a chip, so a changed set of actions needs no new ones.
    for (int index = 0; index < chipKeyCount; ++index)
        m_chipShortcuts << addShortcut(chipKeys()[index], [this, index] { m_followUp->pressChip(index); });
    connect(m_followUp, &PreviewFollowUp::writingCustomChanged, this, [this] {
        updateShortcuts();
        orderFocusChain();
    });
    // After the follow-up section has made its new chips.
    connect(&actions, &ActionStore::actionsChanged, this, [this] {
        updateShortcuts();
        orderFocusChain();
    });

    // Only the status text follows the clock, ten times a second while the run works.
    m_ticker = new QTimer(this);
    m_ticker->setInterval(100);
    connect(m_ticker, &QTimer::timeout, this, &PreviewView::updateStatus);

    setAccessibleName(PreviewTexts::accessibleName(*m_session));
    // A new piece of the reply changes only the working view, which takes it on its next frame;
    // every other change redraws the panel at once. (The session signals the field, then `changed`.)
    connect(m_session.get(), &FixSession::streamedChanged, this, [this] { m_streamedChanged = true; });
    connect(m_session.get(), &FixSession::changed, this, [this] {
        // Reading and clearing the flag in one step makes a streamed piece account for a single
        // `changed`. Were it left set, a later change of phase would go to followStreamed() and
        // the footer would keep its old buttons.
        if (std::exchange(m_streamedChanged, false))
            m_content->followStreamed();
        else
            refresh();
    });
    // Comes last because it uses the sections, the shortcuts and the ticker made above. It also
    // starts the ticker if the session is already working.
    refresh();
}

PreviewView::~PreviewView() = default;

QShortcut* PreviewView::addShortcut(const QKeySequence& keys, std::function<void()> action)
{
    auto* shortcut = new QShortcut(keys, this);
    // The window context lets the keys work whichever of the panel's controls has the focus.
    // Without auto-repeat, holding Ctrl+R down starts one new run instead of a series.
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(false);
    connect(shortcut, &QShortcut::activated, this, std::move(action));
    return shortcut;
}

void PreviewView::later(std::function<void()> call)
{
    // With the view as the timer's context, a call still waiting when the view is destroyed is
    // dropped, so its captured `this` is not used afterwards.
    QTimer::singleShot(0, this, std::move(call));
}

void PreviewView::pressProminent()
{
    if (AccentButton* prominent = m_footer->prominentButton())
        prominent->click();
}

QString PreviewView::title() const
{
    return PreviewTexts::title(*m_session);
}

QString PreviewView::statusText() const
{
    // A clock set back while the run works shows no negative time.
    const double elapsed = std::max(0.0, double(m_startedAt.msecsTo(m_clock.now())) / 1000.0);
    return PreviewTexts::statusText(*m_session, elapsed);
}

double PreviewView::bodyHeight() const
{
    return m_content->bodyHeight();
}

bool PreviewView::isWritingCustom() const
{
    return m_followUp->isWritingCustom();
}

void PreviewView::setWritingCustom(bool writing)
{
    m_followUp->setWritingCustom(writing);
}

QString PreviewView::customText() const
{
    return m_followUp->customText();
}

void PreviewView::refresh()
{
    m_header->refresh();
    m_content->refresh();
    // The footer has to take the session before the three updates below: they compare against its
    // status text, check which buttons it has and put those buttons in the tab order.
    m_footer->showSession(*m_session);
    updateStatus();
    updateShortcuts();
    orderFocusChain();
    const bool working = m_session->phase().kind() == FixSession::Phase::Kind::Working;
    // Starting a running QTimer begins its interval again, so refreshes less than 100 ms apart
    // would keep putting off the next tick.
    if (working && !m_ticker->isActive())
        m_ticker->start();
    else if (!working)
        m_ticker->stop();
    updateGeometry();
}

void PreviewView::updateStatus()
{
    const QString text = statusText();
    // Most of the work here is new layout, so a tick that leaves the words the same stops at this
    // point.
    if (text == m_footer->statusText())
        return;
    m_footer->setStatusText(text);
    // Words on more lines make the footer taller: each layout on the way up keeps the height it
    // last had for its width until the widget it holds says that changed.
    for (QWidget* widget = m_footer; widget && widget != this; widget = widget->parentWidget())
        widget->updateGeometry();
    updateGeometry();
}

void PreviewView::updateShortcuts()
{
    // Typing in the own-words field must never copy the result or replace the selection.
    const bool writing = isWritingCustom();
    // A missing button disables the shortcut too. A disabled QShortcut no longer claims its key,
    // which leaves Ctrl+C and Return to the focused field while the user writes.
    m_copyShortcut->setEnabled(!writing && m_footer->copyButton());
    for (QShortcut* shortcut : m_returnShortcuts)
        shortcut->setEnabled(!writing && m_footer->prominentButton());
    const qsizetype chips = m_followUp->actionChips().size();
    // With three chips, indexes 0 to 2 are on and 3 to 8 off; with twelve, all nine are on and the
    // last three chips have no key.
    for (int index = 0; index < m_chipShortcuts.size(); ++index)
        m_chipShortcuts[index]->setEnabled(index < chips);
}

void PreviewView::orderFocusChain()
{
    QList<QWidget*> controls {m_header->showChangesToggle(), m_header->closeButton()};
    for (PreviewChip* chip : m_followUp->actionChips())
        controls << chip;
    controls << m_followUp->customChip();
    if (OwnWordsField* field = m_followUp->ownWordsField())
        controls << field->lineEdit() << field->runButton();
    controls << m_footer->tryAgainButton();
    for (AccentButton* button : m_footer->phaseButtons())
        controls << button;
    // The toggle, for one, is null until a finished run has changes. Dropping nulls before pairing
    // links the controls on either side of a gap directly to each other.
    controls.removeAll(nullptr);
    // setTabOrder() moves its second widget to just after its first, so the pairs have to run from
    // front to back: A, B, C become (A, B), then (B, C).
    for (qsizetype index = 1; index < controls.size(); ++index)
        QWidget::setTabOrder(controls[index - 1], controls[index]);
}

QSize PreviewView::sizeHint() const
{
    const QLayout* root = layout();
    // Wrapped text makes the height depend on the width. The layout's plain hint could be measured
    // at another width, so the height is asked for at the panel's fixed one whenever the layout
    // supports that.
    const int height = root->hasHeightForWidth() ? root->heightForWidth(panelWidth) : root->sizeHint().height();
    return QSize(panelWidth, height);
}

} // namespace scrivlet
