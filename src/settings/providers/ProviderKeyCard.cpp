/*
 * Shows one provider's API key and turns clicks and typing into calls on the shared
 * ProviderDetailState. The constructor builds two halves in one card row, the saved key and the
 * entry field, and refresh() shows one of them by asking the state. The buttons and the field call
 * the state directly and change nothing in the card themselves, so a change appears only when
 * refresh() runs. The constructor does not call it: the masked key and the footnote stay empty
 * until the owner does.
 */
#include "settings/providers/ProviderKeyCard.h"

#include "platform/DesktopOpener.h"
#include "settings/providers/ProviderDetailState.h"
#include "settings/providers/ProviderDetailWidgets.h"
#include "ui/AccentButton.h"
#include "ui/Card.h"
#include "ui/CardRow.h"
#include "ui/ClampedLabel.h"
#include "ui/ElidedTitle.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/SectionLabel.h"
#include "ui/TextButton.h"
#include "ui/ThemedLabel.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace scrivlet {

using namespace ProviderDetailWidgets;
using namespace PaletteColors;
using Requirement = ProviderDefinition::KeyRequirement;

// Holds the state by reference and passes the opener by reference to the link's click handler, so
// both must outlive the card. The section label, placeholder and link are fixed here from the
// definition; refresh() renews only the field's accessible name from it.
ProviderKeyCard::ProviderKeyCard(ProviderDetailState& state, DesktopOpener& opener, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    // With no definition the card is still built, from an empty one, so the widgets refresh() uses
    // exist in every case.
    const ProviderDefinition definition = m_state.definition().value_or(ProviderDefinition {});
    auto* section = bareLayout<QVBoxLayout>(this, 6);
    m_label = new SectionLabel(definition.keyRequirement == Requirement::Optional ? QStringLiteral("API key (optional)")
                                                                                  : QStringLiteral("API key"));
    section->addWidget(m_label);

    auto* card = new Card(0);
    auto* row = new CardRow(false);
    // The saved key on the first line, cut in its middle before the buttons give way; the note
    // that it is encrypted on the line below, so the row fits the narrowest window.
    m_display = new QWidget(row);
    auto* display = new QGridLayout(m_display);
    display->setContentsMargins(0, 0, 0, 0);
    display->setHorizontalSpacing(10);
    display->setVerticalSpacing(2);
    display->addWidget(symbolTile(QStringLiteral("key.fill"), 14, muted, m_display), 0, 0);
    m_masked = new ElidedTitle(QString(), monospaced(12.5), m_display);
    m_masked->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    display->addWidget(m_masked, 0, 1);
    m_change = button(QStringLiteral("Change"), false, m_display);
    connect(m_change, &QAbstractButton::clicked, &m_state, &ProviderDetailState::beginKeyChange);
    display->addWidget(m_change, 0, 2);
    m_remove = button(QStringLiteral("Remove"), false, m_display);
    connect(m_remove, &QAbstractButton::clicked, &m_state, &ProviderDetailState::removeKey);
    display->addWidget(m_remove, 0, 3);
    auto* encrypted = new QWidget(m_display);
    auto* encryptedLayout = bareLayout<QHBoxLayout>(encrypted, 4);
    encryptedLayout->addWidget(symbolTile(QStringLiteral("lock.fill"), 11, successText, encrypted));
    encryptedLayout->addWidget(
        new ThemedLabel(QStringLiteral("Encrypted on this computer"), systemFont(11), successText, encrypted));
    encryptedLayout->addStretch(1);
    // Row 1, columns 1 to 3: the note starts under the key rather than under its symbol, and runs
    // on below both buttons.
    display->addWidget(encrypted, 1, 1, 1, 3);
    // Spare width goes to the key's column, so the buttons stay at the right edge.
    display->setColumnStretch(1, 1);
    row->add(m_display, 1);

    m_entry = new QWidget(row);
    auto* entry = bareLayout<QHBoxLayout>(m_entry, 10);
    entry->addWidget(symbolTile(QStringLiteral("key.fill"), 14, muted, m_entry));
    m_field = cardField(definition.name + QStringLiteral(" API key"), monospaced(12.5), m_entry);
    m_field->setEchoMode(QLineEdit::Password);
    // A keyPlaceholder of "abc" gives "Paste your key (abc)"; an empty one leaves out the
    // brackets.
    m_field->setPlaceholderText(definition.keyPlaceholder.isEmpty()
            ? QStringLiteral("Paste your key")
            : QStringLiteral("Paste your key (") + definition.keyPlaceholder + QStringLiteral(")"));
    // textEdited comes only from the user's typing, not from setText(), so the draft refresh()
    // writes into the field is not sent back to the state.
    connect(m_field, &QLineEdit::textEdited, &m_state, &ProviderDetailState::setKeyDraft);
    connect(m_field, &QLineEdit::returnPressed, &m_state, &ProviderDetailState::saveKey);
    entry->addWidget(m_field, 1);
    m_cancel = button(QStringLiteral("Cancel"), false, m_entry);
    connect(m_cancel, &QAbstractButton::clicked, &m_state, &ProviderDetailState::cancelKeyChange);
    entry->addWidget(m_cancel);
    m_save = button(QStringLiteral("Save"), true, m_entry);
    connect(m_save, &QAbstractButton::clicked, &m_state, &ProviderDetailState::saveKey);
    entry->addWidget(m_save);
    row->add(m_entry, 1);
    card->addRow(row);
    section->addWidget(card);

    auto* footnote = new QWidget;
    auto* footnoteRow = bareLayout<QHBoxLayout>(footnote, 10);
    // Up to four lines: a host too long for one is broken where it must be, and a longer text cut
    // with "…".
    m_footnote = new ClampedLabel(
        QString(), 4, systemFont(11.5), [this] { return m_state.keyError() ? warningText() : muted(); }, footnote);
    footnoteRow->addWidget(m_footnote, 1);
    // Without a help address no link is made and keyLink() returns null.
    if (definition.keyHelpURL) {
        // Copied, because the click handler runs long after the local definition is gone.
        const QUrl url = *definition.keyHelpURL;
        m_link = new TextButton(QStringLiteral("Get a key"), QStringLiteral("arrow.up.right.square"), accent, footnote);
        connect(m_link, &QAbstractButton::clicked, this, [&opener, url] { opener.openUrl(url); });
        footnoteRow->addWidget(m_link);
    }
    section->addWidget(footnote);
    // An explicit hide() holds when the parent is shown later, and refresh() does not undo it.
    if (definition.keyRequirement == Requirement::None)
        hide();
}

void ProviderKeyCard::refresh()
{
    // An added API is named by the user: its key field follows the name.
    if (const std::optional<ProviderDefinition> definition = m_state.definition())
        m_field->setAccessibleName(definition->name + QStringLiteral(" API key"));
    const bool entry = m_state.showsKeyEntry();
    // The keyboard stays in the card when the field it is in gives way to the saved key (Return
    // saved it), or the other way round (Change, Remove): it goes to what replaced it.
    QWidget* focused = QApplication::focusWidget();
    // True when the keyboard is in the half about to be hidden. After Return saved a key, entry is
    // false and the focus is in m_field, inside m_entry.
    const bool focusLeaves = focused && (entry ? m_display : m_entry)->isAncestorOf(focused);
    // The new half is shown before it gets the focus, since a hidden widget can't take the
    // keyboard at once. Both come before the old half is hidden, because Qt would otherwise pass
    // the focus to the next widget in the Tab order.
    if (focusLeaves && entry != m_entry->isVisible()) {
        (entry ? m_entry : m_display)->setVisible(true);
        (entry ? static_cast<QWidget*>(m_field) : m_change)->setFocus(Qt::TabFocusReason);
    }
    m_display->setVisible(!entry);
    m_entry->setVisible(entry);
    if (!entry) {
        m_masked->setText(m_state.maskedSavedKey());
        m_masked->setAccessibleName(QStringLiteral("Saved key"));
    }
    showText(m_field, m_state.keyDraft());
    m_cancel->setVisible(m_state.isEditingKey());
    m_save->setEnabled(m_state.canSaveKey());
    // An error takes the place of the storage note. This test must match the one in the footnote's
    // colour source, or a theme change would give the text the other colour.
    if (m_state.keyError()) {
        m_footnote->setFullText(*m_state.keyError());
        setTextColor(m_footnote, warningText());
    } else {
        m_footnote->setFullText(QStringLiteral("Stored encrypted on this computer. Sent only to ") + m_state.hostLabel()
            + QStringLiteral("."));
        setTextColor(m_footnote, muted());
    }
}

} // namespace scrivlet
