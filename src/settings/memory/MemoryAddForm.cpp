/*
 * Lets the user type a memory, pick its kind and scope, and hand it to the store. The choices live
 * in m_kind and m_app; choosing changes one of them and then calls showKind() or showScope(),
 * which set the widgets from it. The suggestions also depend on the store, so its change signal
 * leads to showSuggestions() too, and m_chipsFor keeps that from rebuilding chips that are already
 * right.
 */
#include "settings/memory/MemoryAddForm.h"

#include "core/UnicodeText.h"
#include "memory/MemoryStore.h"
#include "settings/memory/MemoryTexts.h"
#include "ui/AccentButton.h"
#include "ui/Fonts.h"
#include "ui/KeyboardReach.h"
#include "ui/Pill.h"
#include "ui/SegmentedControl.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace scrivlet {
namespace {

// The kinds a memory can be added as, in the picker's order: learned memories come from fixes only.
const QList<MemoryKind>& offeredKinds()
{
    // The position is also the picker's index: 0 is About, 1 Style, 2 Word. The labels, the
    // activation and showKind() all go through this list, so reordering it here is enough.
    static const QList<MemoryKind> kinds {MemoryKind::About, MemoryKind::Style, MemoryKind::Word};
    return kinds;
}

// Handed to the labels as a function, not as a color, so the value isn't fixed when the label is
// made.
QColor muted()
{
    return ThemePalettes::current().muted.resolved();
}

// A menu item's text shows every "&" as it is, not as a mnemonic.
QString menuText(const QString& text)
{
    // For example “Only in A&B” becomes “Only in A&&B”, which the menu draws with a single “&”.
    QString escaped = text;
    return escaped.replace(u'&', QStringLiteral("&&"));
}

// A suggestion under the field: a small tinted capsule that is a button.
class SuggestionChip : public QAbstractButton
{
public:
    explicit SuggestionChip(const QString& label)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        makeKeyboardReachable(this);
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

    // toSize() rounds to the nearest pixel, so 40.4 would become 40 and cut into the text; the
    // extra pixel makes it 41.
    QSize sizeHint() const override { return Pill::idealSize(text(), false, std::nullopt).toSize() + QSize(1, 1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown())
            painter.setOpacity(0.8);
        Pill::paint(painter, QRectF(rect()), text(), PillStyle::Accent, false, std::nullopt);
    }
};

} // namespace

// Both show functions run at the end, once the widgets they write to exist. The store is held by
// reference and must outlive the form.
MemoryAddForm::MemoryAddForm(MemoryStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* kindRow = new QHBoxLayout();
    kindRow->setSpacing(10);
    QStringList labels;
    for (const MemoryKind kind : offeredKinds())
        labels.append(memoryKindLabel(kind));
    m_kindPicker = new SegmentedControl(labels, QStringLiteral("Kind"));
    m_kindPicker->setFixedWidth(250);
    // value() falls back to About for an index outside the list instead of failing.
    connect(m_kindPicker, &SegmentedControl::activated, this,
        [this](int index) { chooseKind(offeredKinds().value(index, MemoryKind::About)); });
    kindRow->addWidget(m_kindPicker);
    m_caption = new ThemedLabel(QString(), systemFont(11.5), muted);
    m_caption->setWordWrap(true);
    kindRow->addWidget(m_caption, 1);
    column->addLayout(kindRow);

    auto* entryRow = new QHBoxLayout();
    entryRow->setSpacing(8);
    m_field = new QLineEdit();
    m_field->setAccessibleName(QStringLiteral("New memory"));
    connect(m_field, &QLineEdit::returnPressed, this, &MemoryAddForm::add);
    // textChanged, unlike textEdited, also fires for setText() and clear(), so “Add” follows a
    // clicked suggestion and the emptying after an add.
    connect(m_field, &QLineEdit::textChanged, this,
        [this](const QString& text) { m_add->setEnabled(!UnicodeText::trimmedWhiteSpace(text).isEmpty()); });
    entryRow->addWidget(m_field, 1);
    m_scopeButton = new AccentButton(QString(), false);
    m_scopeButton->setTrailingSymbol(QStringLiteral("chevron.down"));
    m_scopeButton->setToolTip(QStringLiteral("Use this memory in every app, or only in one"));
    m_scopeMenu = new QMenu(this);
    connect(m_scopeButton, &QAbstractButton::clicked, this,
        [this] { m_scopeMenu->popup(m_scopeButton->mapToGlobal(m_scopeButton->rect().bottomLeft())); });
    entryRow->addWidget(m_scopeButton);
    m_add = new AccentButton(QStringLiteral("Add"), true);
    m_add->setLeadingSymbol(QStringLiteral("plus"), 11, 12);
    m_add->setAccessibleName(QStringLiteral("Add"));
    // The field starts empty and sends no textChanged for that, so the state has to be set by
    // hand.
    m_add->setEnabled(false);
    connect(m_add, &QAbstractButton::clicked, this, &MemoryAddForm::add);
    entryRow->addWidget(m_add);
    // The field stands as tall as the buttons beside it.
    m_field->setMinimumHeight(m_add->sizeHint().height());
    column->addLayout(entryRow);

    m_suggestionRow = new QWidget();
    m_chips = new QHBoxLayout(m_suggestionRow);
    m_chips->setContentsMargins(0, 0, 0, 0);
    m_chips->setSpacing(6);
    column->addWidget(m_suggestionRow);

    // The suggestions go as soon as the kind holds a memory, whoever added it.
    connect(&m_store, &MemoryStore::itemsChanged, this, &MemoryAddForm::showSuggestions);
    showKind();
    showScope();
}

// Rebuilds the menu only; a chosen app stays chosen even if the new names don't include it.
void MemoryAddForm::setAppNames(const QStringList& names)
{
    m_appNames = names;
    showScope();
}

// Return in the field comes here as well, even while “Add” is disabled, so the store's refusal has
// to be handled.
void MemoryAddForm::add()
{
    // The app is left out for this call only; m_app keeps it for when the kind changes back.
    const std::optional<QString> app = m_kind == MemoryKind::Word ? std::nullopt : m_app;
    const std::optional<MemoryItem> item = m_store.add(m_field->text(), m_kind, app, false);
    // The text stays in the field when nothing was stored.
    if (!item)
        return;
    m_field->clear();
    emit added(*item);
}

QList<QAbstractButton*> MemoryAddForm::suggestionChips() const
{
    // The “Try:” label is no button and so isn't counted; replaced chips have lost their parent
    // and aren't found either, even before they are deleted.
    return m_suggestionRow->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
}

void MemoryAddForm::chooseKind(MemoryKind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    showKind();
}

void MemoryAddForm::chooseApp(const std::optional<QString>& app)
{
    m_app = app;
    showScope();
}

// Puts everything that depends on the kind in line with m_kind, the picker included.
void MemoryAddForm::showKind()
{
    m_kindPicker->setCurrentIndex(int(offeredKinds().indexOf(m_kind)));
    m_caption->setText(memoryKindDescription(m_kind));
    m_field->setPlaceholderText(MemoryTexts::placeholder(m_kind));
    m_scopeButton->setVisible(m_kind != MemoryKind::Word);
    showSuggestions();
}

// Sets the button from m_app and builds the menu anew from m_appNames, so it serves a change of
// either.
void MemoryAddForm::showScope()
{
    const QString label = m_app ? QStringLiteral("Only in ") + *m_app : QStringLiteral("Every app");
    m_scopeButton->setText(label);
    m_scopeButton->setAccessibleName(QStringLiteral("Scope: ") + label);
    // The new label may be wider or narrower, so the row has to be laid out again.
    m_scopeButton->updateGeometry();
    m_scopeMenu->clear();
    m_scopeMenu->addAction(QStringLiteral("Every app"), this, [this] { chooseApp(std::nullopt); });
    // Without names the menu ends after “Every app”, with no separator dangling below it.
    if (m_appNames.isEmpty())
        return;
    m_scopeMenu->addSeparator();
    for (const QString& name : std::as_const(m_appNames))
        m_scopeMenu->addAction(menuText(QStringLiteral("Only in ") + name), this, [this, name] { chooseApp(name); });
}

// Runs at each change of the kind or the store, and rebuilds the chips only when the kind they
// stand for differs. With About empty, chipsFor is About; the first About memory turns it into
// none, and the row is hidden and emptied.
void MemoryAddForm::showSuggestions()
{
    const bool shown = m_kind != MemoryKind::Word && m_store.items(m_kind).isEmpty();
    m_suggestionRow->setVisible(shown);
    const std::optional<MemoryKind> chipsFor = shown ? std::optional(m_kind) : std::nullopt;
    if (chipsFor == m_chipsFor)
        return;
    m_chipsFor = chipsFor;
    while (QLayoutItem* item = m_chips->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The chip may be the one whose click led here.
            widget->hide();
            // Without a parent the chip is out of suggestionChips() at once, while deleteLater()
            // lets its click handler finish first.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands the item over, so it must be deleted here; the closing stretch is an item
        // without a widget.
        delete item;
    }
    if (!shown)
        return;
    m_chips->addWidget(new ThemedLabel(QStringLiteral("Try:"), systemFont(11.5), muted));
    for (const QString& suggestion : MemoryTexts::suggestions(m_kind)) {
        auto* chip = new SuggestionChip(MemoryTexts::suggestionLabel(suggestion));
        // Only fills the field, so the user can edit the suggestion before adding it. The text is
        // captured by value because the loop variable is gone by the time of the click.
        connect(chip, &QAbstractButton::clicked, this, [this, suggestion] {
            m_field->setText(suggestion);
            m_field->setFocus(Qt::OtherFocusReason);
            // Puts the cursor at the end without selecting, so typing goes on from the suggestion
            // instead of replacing it.
            m_field->end(false);
        });
        m_chips->addWidget(chip);
    }
    m_chips->addStretch(1);
}

} // namespace scrivlet
