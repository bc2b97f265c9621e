/*
 * Shows one memory either as text with its actions or as a one-line editor; the look given to the
 * constructor decides which, and switching takes a new row. The row changes no data itself:
 * buttons, menu, double click, Return and Escape all end in signals for its owner to act on. Typed
 * text is reported as it changes, so that a row made anew can be given it again through its look.
 */
#include "settings/memory/MemoryRow.h"

#include "settings/memory/MemoryTexts.h"
#include "ui/AccentButton.h"
#include "ui/ClampedLabel.h"
#include "ui/Fonts.h"
#include "ui/Pill.h"
#include "ui/PlainText.h"
#include "ui/SymbolButton.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"
#include "ui/Tiles.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

namespace scrivlet {
namespace {

constexpr int learnedLines = 3;
constexpr int otherLines = 2;

QColor inkColor()
{
    return ThemePalettes::current().ink.resolved();
}

QColor mutedColor()
{
    return ThemePalettes::current().muted.resolved();
}

QColor accentColor()
{
    return ThemePalettes::current().accent.resolved();
}

// A 12-point symbol in a 22-point square whose tooltip is its name.
SymbolButton* iconButton(const QString& symbol, SymbolButton::ColorSource color, const QString& label)
{
    auto* button = new SymbolButton(symbol, 12, QSize(22, 22), std::move(color));
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Asked by both the pin button and the context menu, so the two agree on which kinds offer
// pinning.
bool canPin(const MemoryItem& item)
{
    return item.kind != MemoryKind::Style;
}

} // namespace

MemoryRow::MemoryRow(const MemoryItem& item, const Look& look, QWidget* parent)
    : QWidget(parent)
    , m_item(item)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* tile = new IconTile(memoryKindSymbol(item.kind), memoryKindColour(item.kind), 22);
    row->addWidget(tile, 0, Qt::AlignTop);
    if (look.editing)
        addEditor(row, look);
    else
        addDisplay(row, look);
}

// Leaves the edit field unmade, which eventFilter relies on to tell the two forms of the row
// apart.
void MemoryRow::addDisplay(QHBoxLayout* row, const Look& look)
{
    m_textColumn = new QWidget();
    auto* column = new QVBoxLayout(m_textColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* text = new ClampedLabel(
        m_item.text, m_item.kind == MemoryKind::Learned ? learnedLines : otherLines, systemFont(13), inkColor);
    text->setObjectName(QStringLiteral("memoryText"));
    column->addWidget(text);
    m_caption = new ThemedLabel(MemoryTexts::caption(m_item, look.now), systemFont(11), mutedColor);
    m_caption->setWordWrap(true);
    column->addWidget(m_caption);
    // A double click on the text column starts editing.
    m_textColumn->installEventFilter(this);
    // The labels need the filter as well: a double click goes first to the widget under the
    // pointer, not to the column around it.
    text->installEventFilter(this);
    m_caption->installEventFilter(this);
    row->addWidget(m_textColumn, 1);
    row->addSpacing(8);

    if (look.wouldUse)
        row->addWidget(new Pill(QStringLiteral("Would use"), PillStyle::Green, true));
    // A learned memory gets no such pill even when it has an app name.
    if (m_item.kind != MemoryKind::Learned && m_item.appName)
        row->addWidget(new Pill(QStringLiteral("Only in ") + *m_item.appName, PillStyle::Accent, false));
    if (canPin(m_item)) {
        // Icon and tooltip are fixed when the row is made, so a changed pin shows only once the
        // row is made again.
        m_pin = m_item.isPinned
            ? iconButton(QStringLiteral("pin.fill"), accentColor,
                QStringLiteral("Pinned: goes with every request. Click to use it only when it fits."))
            : iconButton(QStringLiteral("pin"), mutedColor, QStringLiteral("Pin: send with every request"));
        connect(m_pin, &QAbstractButton::clicked, this, &MemoryRow::pinRequested);
        row->addWidget(m_pin);
    }
    m_edit = iconButton(QStringLiteral("pencil"), mutedColor, QStringLiteral("Edit"));
    connect(m_edit, &QAbstractButton::clicked, this, &MemoryRow::editRequested);
    row->addWidget(m_edit);
    m_forget = iconButton(QStringLiteral("trash"), mutedColor, QStringLiteral("Forget"));
    connect(m_forget, &QAbstractButton::clicked, this, &MemoryRow::forgetRequested);
    row->addWidget(m_forget);
}

void MemoryRow::addEditor(QHBoxLayout* row, const Look& look)
{
    m_editField = new QLineEdit(look.editText);
    m_editField->setPlaceholderText(QStringLiteral("Memory"));
    m_editField->setAccessibleName(QStringLiteral("Memory"));
    m_editField->installEventFilter(this);
    // textEdited fires for the user's typing and not for text set from code, so filling the field
    // reports nothing.
    connect(m_editField, &QLineEdit::textEdited, this, &MemoryRow::editTextChanged);
    // Return and the Save button send the same signal with the field's text at that moment.
    connect(m_editField, &QLineEdit::returnPressed, this, [this] { emit saveRequested(m_editField->text()); });
    row->addWidget(m_editField, 1);
    auto* save = new AccentButton(QStringLiteral("Save"), true);
    connect(save, &QAbstractButton::clicked, this, [this] { emit saveRequested(m_editField->text()); });
    row->addWidget(save);
}

QString MemoryRow::captionText() const
{
    // A row being edited has no caption and gives an empty string.
    return m_caption ? m_caption->text() : QString();
}

bool MemoryRow::eventFilter(QObject* watched, QEvent* event)
{
    // The event type is checked before the cast, which is valid for key events only. Returning
    // true keeps Escape from going on to the field and the window around it.
    if (watched == m_editField && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        emit cancelRequested();
        return true;
    }
    // In display form there is no edit field, so each watched widget passes this test. In an
    // editor a double click stays with the field, where it selects a word.
    if (watched != m_editField && event->type() == QEvent::MouseButtonDblClick) {
        emit editRequested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MemoryRow::contextMenuEvent(QContextMenuEvent* event)
{
    // Shown without a nested event loop: the pane may make its rows again while the menu is open
    // (a fix learned meanwhile), and the menu goes with its row.
    auto* menu = new QMenu(this);
    // Each opening makes a new menu; without this, closed ones would pile up as children until the
    // row goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Edit"), this, &MemoryRow::editRequested);
    if (canPin(m_item))
        menu->addAction(m_item.isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin to Every Request"), this,
            &MemoryRow::pinRequested);
    menu->addAction(QStringLiteral("Copy"), this, &MemoryRow::copyRequested);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Forget"), this, &MemoryRow::forgetRequested);
    menu->popup(event->globalPos());
}

} // namespace scrivlet
