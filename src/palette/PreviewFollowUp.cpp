/*
 * Offers further runs on the same text through action chips and a field for the user's own words.
 * The action chips are deleted and made anew whenever the store changes, while the custom chip
 * lives on and is put back at the end. Requests for a run reach PreviewCommands one event loop
 * turn later, together with the session. The field exists only while it is open, so m_field
 * doubles as the open flag, and m_customText carries the text from one opening to the next.
 */
#include "palette/PreviewFollowUp.h"

#include "model/ActionStore.h"
#include "palette/ColorOpacity.h"
#include "palette/OwnWordsField.h"
#include "palette/PreviewChip.h"
#include "palette/PreviewCommands.h"
#include "palette/PreviewTexts.h"
#include "shell/FixSession.h"
#include "ui/FlowLayout.h"
#include "ui/PlainText.h"
#include "ui/ThemePalette.h"

#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

const QString customSymbol = QStringLiteral("wand.and.stars");
const QString customColorHex = QStringLiteral("47AED8");

} // namespace

// The starting text is read through m_session, which is initialized earlier, because the session
// parameter has been moved from by then.
PreviewFollowUp::PreviewFollowUp(std::shared_ptr<FixSession> session, ActionStore& actions, PreviewCommands& commands,
    QList<QKeySequence> panelKeys, QWidget* parent)
    : QWidget(parent)
    , m_session(std::move(session))
    , m_actions(actions)
    , m_commands(commands)
    , m_panelKeys(std::move(panelKeys))
    , m_customText(m_session->customInstructions().value_or(QString()))
{
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(12, 9, 12, 5);
    m_stack->setSpacing(7);
    m_chipRow = new QWidget;
    m_chipLayout = new FlowLayout(6, m_chipRow);
    m_stack->addWidget(m_chipRow);

    m_customChip = new PreviewChip(customSymbol, customColorHex, QStringLiteral("Custom…"));
    m_customChip->setObjectName(QStringLiteral("customChip"));
    m_customChip->setToolTip(plainToolTip(QStringLiteral("Say what to do in your own words (Ctrl+K)")));
    // Selected means that this run came from the user's own words. The highlight is wider: it is
    // also on while the field is merely open.
    m_customChip->setSelectedForAccessibility(m_session->customInstructions().has_value());
    connect(m_customChip, &QAbstractButton::clicked, this, &PreviewFollowUp::toggleWritingCustom);

    rebuildChips();
    connect(&m_actions, &ActionStore::actionsChanged, this, &PreviewFollowUp::rebuildChips);
}

void PreviewFollowUp::rebuildChips()
{
    // Taken out first so that the new action chips land before it.
    m_chipLayout->removeWidget(m_customChip);
    qDeleteAll(m_chips);
    m_chips.clear();

    const QList<WritingAction> enabled = m_actions.enabledActions();
    for (int index = 0; index < enabled.size(); ++index) {
        const WritingAction& action = enabled[index];
        // Only a plain run of the same action is current: an own-words request is never run again
        // by its base action's chip.
        const bool current = !m_session->customInstructions() && action.id == m_session->action().id;
        const QString title = action.displayName();
        auto* chip = new PreviewChip(action.symbol, action.colorHex, title);
        chip->setHighlighted(current);
        chip->setSelectedForAccessibility(current);
        chip->setToolTip(plainToolTip(PreviewTexts::chipToolTip(title, current, index)));
        // The reference points into the local list, but the capture copies the action, so a later
        // click still has it.
        connect(chip, &QAbstractButton::clicked, this, [this, action, current] {
            // On the next turn: the new run replaces this view, which must not happen under the
            // chip's own click.
            QTimer::singleShot(0, this, [this, action, current] {
                // No chip is current after an own-words request, so even the chip of its base
                // action goes to switchAction().
                if (current)
                    m_commands.retry(m_session);
                else
                    m_commands.switchAction(action, m_session);
            });
        });
        m_chipLayout->addWidget(chip);
        m_chips.append(chip);
    }
    m_chipLayout->addWidget(m_customChip);
    updateCustomChip();
}

void PreviewFollowUp::pressChip(int index)
{
    // With four chips, 0 to 3 press one and 4 does nothing. The custom chip is not in this list
    // and cannot be reached by position.
    if (index >= 0 && index < m_chips.size())
        m_chips[index]->click();
}

void PreviewFollowUp::setWritingCustom(bool writing)
{
    // Asking for the state it already has must not open a second field, touch a null one or emit
    // the signal again.
    if (writing == isWritingCustom())
        return;
    if (writing) {
        m_field = new OwnWordsField(m_customText, m_panelKeys);
        m_field->setObjectName(QStringLiteral("ownWords"));
        // Each edit is copied at once, so the text outlives the field and fills the next one.
        connect(
            m_field->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) { m_customText = text; });
        connect(m_field, &OwnWordsField::submitted, this, &PreviewFollowUp::runCustomRequest);
        connect(m_field, &OwnWordsField::dismissed, this, [this] { setWritingCustom(false); });
        m_stack->addWidget(m_field);
        m_field->show();
        m_field->focusText();
    } else {
        // Hand the keyboard back to the panel before the focused field goes away.
        if (QWidget* panel = window())
            panel->setFocus(Qt::OtherFocusReason);
        m_stack->removeWidget(m_field);
        m_field->hide();
        // Closing can come from the field's own dismissed signal, so it must not be deleted while
        // that signal is still running. The pointer is cleared right away, because the chip update
        // below reads it as the open flag.
        m_field->deleteLater();
        m_field = nullptr;
    }
    updateCustomChip();
    emit writingCustomChanged(writing);
}

void PreviewFollowUp::updateCustomChip()
{
    // Closing the field therefore leaves the chip lit when the run itself came from own words.
    m_customChip->setHighlighted(m_session->customInstructions().has_value() || isWritingCustom());
}

void PreviewFollowUp::runCustomRequest(const QString& request)
{
    // The field stays as it is: the next run comes with a new preview.
    QTimer::singleShot(0, this, [this, request] { m_commands.runCustom(request, m_session); });
}

void PreviewFollowUp::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), withOpacity(ThemePalettes::current().footer.resolved(), 0.7));
}

} // namespace scrivlet
