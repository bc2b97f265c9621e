/*
 * Builds the part of a provider's detail that tests the connection, makes the provider the default
 * and binds actions to it. Clicks go to the shared ProviderDetailState, and the widgets are
 * redrawn from what it holds rather than from the click itself. There are two redraw paths:
 * refresh() updates the test row, the result and the caption in place when the owner calls it,
 * while refreshChips() replaces the chips when the action store changes. Both set whether the
 * chips are enabled, so either can run without the other.
 */
#include "settings/providers/ProviderUseSection.h"

#include "model/ActionStore.h"
#include "model/WritingAction.h"
#include "settings/common/KeyboardLanding.h"
#include "settings/providers/ConnectionTest.h"
#include "settings/providers/ProviderDetailState.h"
#include "settings/providers/ProviderDetailWidgets.h"
#include "ui/AccentButton.h"
#include "ui/FlowLayout.h"
#include "ui/Fonts.h"
#include "ui/KeyboardReach.h"
#include "ui/PaletteColors.h"
#include "ui/PillButton.h"
#include "ui/SectionLabel.h"
#include "ui/SymbolImage.h"
#include "ui/Theme.h"
#include "ui/ThemedLabel.h"
#include "ui/Tiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

using TestKind = ProviderDetailState::TestState::Kind;

// The id of the action a chip stands for.
constexpr const char* actionProperty = "scrivletActionID";

// An action chip of "Use it for": checked, in the accent with a check mark, while the action is
// bound to the provider.
PillButton* actionChip(const QString& text, bool on, QWidget* parent)
{
    // The check mark is fixed when the chip is made, so a changed binding is shown by a new chip
    // from refreshChips() and not by updating this one.
    auto* chip = new PillButton(text, on ? PillStyle::Accent : PillStyle::Gray,
        on ? std::optional<QString>(QStringLiteral("checkmark")) : std::nullopt, parent);
    chip->setCheckable(true);
    chip->setChecked(on);
    return chip;
}

} // namespace

using namespace ProviderDetailWidgets;
using namespace PaletteColors;

ProviderUseSection::ProviderUseSection(ProviderDetailState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    // makeTestRow() and makeChips() fill the member pointers that the refresh methods use without
    // a null check, so they come first. Only the chips are filled in here: the caption stays
    // empty, and the default mark and its button are not yet told apart, until refresh() runs.
    auto* layout = bareLayout<QVBoxLayout>(this, 12);
    layout->addWidget(makeTestRow());
    // The result of the last test under the row, as wide as the detail: a server's reason for a
    // refusal has room to be read.
    m_testResult = new ConnectionTestResult(this);
    layout->addWidget(m_testResult);
    layout->addWidget(makeChips());
    connect(&m_state.stores().actions, &ActionStore::actionsChanged, this, &ProviderUseSection::refreshChips);
    refreshChips();
}

QWidget* ProviderUseSection::makeTestRow()
{
    // Made without a parent; the constructor's layout adopts it when the row is added.
    auto* row = new QWidget;
    auto* layout = bareLayout<QHBoxLayout>(row, 10);
    auto* test = button(QStringLiteral("Test connection"), false, row);
    test->setLeadingSymbol(QStringLiteral("bolt.horizontal"), 11, 13);
    connect(test, &QAbstractButton::clicked, &m_state, &ProviderDetailState::runTest);
    m_test = test;
    layout->addWidget(test);

    // The mark and the button below share this place in the row, and refresh() shows exactly one
    // of them.
    m_defaultMark = new QWidget(row);
    auto* mark = bareLayout<QHBoxLayout>(m_defaultMark, 4);
    mark->addWidget(symbolTile(QStringLiteral("checkmark.circle.fill"), 13, successText, m_defaultMark));
    mark->addWidget(
        new ThemedLabel(QStringLiteral("Default model"), systemFont(12, QFont::Medium), successText, m_defaultMark));
    m_defaultMark->setAccessibleName(QStringLiteral("Default model"));
    layout->addWidget(m_defaultMark);
    m_useAsDefault = button(QStringLiteral("Use as Default Model"), true, row);
    connect(m_useAsDefault, &QAbstractButton::clicked, &m_state, &ProviderDetailState::useAsDefault);
    layout->addWidget(m_useAsDefault);
    layout->addStretch(1);
    return row;
}

QWidget* ProviderUseSection::makeChips()
{
    auto* section = new QWidget;
    auto* layout = bareLayout<QVBoxLayout>(section, 6);
    layout->addWidget(new SectionLabel(QStringLiteral("Use it for")));
    // The chips get a holder of their own so that refreshChips() can empty and refill the flow
    // layout without touching the heading or the caption.
    m_chipsHolder = new QWidget(section);
    m_chips = new FlowLayout(6, m_chipsHolder);
    layout->addWidget(m_chipsHolder);
    m_chipsCaption = new ThemedLabel(QString(), systemFont(11.5), muted, section);
    m_chipsCaption->setWordWrap(true);
    layout->addWidget(m_chipsCaption);
    return section;
}

void ProviderUseSection::refresh()
{
    // A provider that has no definition any more leaves the widgets as they were. The optional is
    // a local copy, which keeps the reference taken from it valid to the end of the method.
    const std::optional<ProviderDefinition> known = m_state.definition();
    if (!known)
        return;
    const ProviderDefinition& definition = *known;

    // Test and default
    const bool configured = m_state.isConfigured();
    const ProviderDetailState::TestState& test = m_state.testState();
    // While a test runs the button is busy and disabled, so a second click cannot start another.
    // With a configured provider it goes from enabled to disabled and back; with an unconfigured
    // one it stays disabled throughout.
    const bool running = test.kind == TestKind::Running;
    m_test->setText(running ? QStringLiteral("Testing…") : QStringLiteral("Test connection"));
    m_test->setAccessibleName(m_test->text());
    // The cast is unchecked: m_test is declared as a plain QAbstractButton, and whatever
    // makeTestRow() stores there has to be an AccentButton.
    static_cast<AccentButton*>(m_test)->setBusy(running);
    m_test->setEnabled(configured && !running);
    // The two texts differ in width, so the row is asked to lay itself out again.
    m_test->updateGeometry();
    const bool isDefault = m_state.isDefault();
    m_defaultMark->setVisible(isDefault);
    m_useAsDefault->setVisible(!isDefault);
    m_useAsDefault->setEnabled(configured);
    // Only a finished test leaves a result. In any other state, a running test included, the
    // previous one is cleared, so an old success is not shown beside a new attempt.
    if (test.kind == TestKind::Success || test.kind == TestKind::Failure) {
        const bool passed = test.kind == TestKind::Success;
        passed ? m_testResult->showSuccess(test.text) : m_testResult->showFailure(test.text);
    } else {
        m_testResult->clear();
    }
    // The chips mean different things in the two cases: for the default provider they are
    // exceptions to a rule that already covers the other actions, otherwise they are the way to
    // bind an action to it.
    m_chipsCaption->setText(isDefault
            ? QStringLiteral("Every action uses ") + definition.name + QStringLiteral(" unless it has its own model.")
            : QStringLiteral("Pick actions that should always use ") + definition.name
                + QStringLiteral(", whatever the default is."));
    for (QAbstractButton* chip : actionChips())
        chip->setEnabled(configured);
}

void ProviderUseSection::refreshChips()
{
    // The chip with the keyboard (the one pressed, most likely) hands it to its action's new chip.
    std::optional<QString> focusedAction;
    // This starting value is not used as it stands: it is overwritten whenever focusedAction is
    // set, and without a focusedAction no chip is given the keyboard.
    Qt::FocusReason focusReason = Qt::TabFocusReason;
    // The chip the user pressed may be asking (its click is still being delivered): the old chips
    // go on a later turn.
    for (QAbstractButton* chip : actionChips()) {
        // Both facts are read before clearFocus() below, since afterwards the chip no longer has
        // the focus to report. The loop runs over a list copied out of the layout, so removing
        // chips from the layout does not disturb it.
        if (chip->hasFocus()) {
            focusedAction = chip->property(actionProperty).toString();
            focusReason = hasKeyboardFocus(chip) ? Qt::TabFocusReason : Qt::MouseFocusReason;
            // Let go here: a hidden chip would pass the keyboard on down the window, and the
            // page would scroll to wherever it went.
            chip->clearFocus();
        }
        // Taken out of the layout at once, although the widget lives on until deleteLater() is
        // carried out. actionChips() reads the layout, so from here on it returns the new chips
        // alone.
        m_chips->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    const QString id = m_state.providerID();
    for (const WritingAction& action : m_state.stores().actions.enabledActions()) {
        // The same test decides in ProvidersPane::removeSelectedAPI() which actions lose their
        // binding, so a lit chip and a removal agree on what counts as bound.
        const bool on = ProviderDetailState::usesProvider(action, id);
        auto* chip = actionChip(action.displayName(), on, m_chipsHolder);
        const QString actionID = action.id;
        chip->setProperty(actionProperty, actionID);
        connect(chip, &QAbstractButton::clicked, this, [this, actionID, on] {
            // The action is looked up again by its id at the click, because the copy the chip was
            // built from may be out of date by then. If the action is gone, the click does
            // nothing.
            if (const std::optional<WritingAction> current = m_state.stores().actions.action(actionID))
                m_state.setAction(*current, on);
        });
        m_chips->addWidget(chip);
        // An empty focusedAction equals no id. If the focused chip's action is no longer enabled,
        // no new chip matches and the keyboard is not handed on here.
        if (focusedAction == actionID)
            landKeyboardOn(chip, focusReason);
    }
    // New chips start out enabled, and a change in the action store does not by itself run
    // refresh(), so the state is applied here too.
    const bool configured = m_state.isConfigured();
    for (QAbstractButton* chip : actionChips())
        chip->setEnabled(configured);
}

QList<QAbstractButton*> ProviderUseSection::actionChips() const
{
    QList<QAbstractButton*> chips;
    for (int index = 0; index < m_chips->count(); ++index) {
        // Items that hold no widget, or a widget that is not a button, are passed over; the rest
        // keep the layout's order.
        if (auto* chip = qobject_cast<QAbstractButton*>(m_chips->itemAt(index)->widget()))
            chips.append(chip);
    }
    return chips;
}

} // namespace scrivlet
