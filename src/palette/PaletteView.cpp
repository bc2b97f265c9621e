/*
 * Builds the palette's widgets and keeps the rows, the highlight and the list's height in step
 * with the query and the enabled actions. A changed query or action store leads to rebuildRows,
 * which replaces every row widget; keys, clicks and pointer moves go through setSelection. The one
 * shared index, m_selection, addresses both the list computed by rows() and the widgets in
 * m_rowViews, so both must keep the same order. run() turns that index back into a choice and
 * hands it to the callback, which may destroy the view.
 */
#include "palette/PaletteView.h"

#include "memory/MemoryKind.h"
#include "memory/MemoryStore.h"
#include "model/ActionStore.h"
#include "palette/PaletteFooter.h"
#include "palette/PaletteHeader.h"
#include "palette/PaletteRow.h"
#include "palette/PaletteRows.h"
#include "ui/Fonts.h"
#include "ui/Keycaps.h"
#include "ui/PanelChrome.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace scrivlet {

namespace {

constexpr int rowStep = 38; // a row and the gap below it
constexpr int listPadding = 6;
// Exactly seven rows: 7 × 38 + 2 × 6 = 278.
constexpr int tallestList = 278;
constexpr int focusDelayMilliseconds = 40;

// A hairline between the parts, in the palette's line colour at 60 %.
class Divider : public QWidget
{
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    // The colour is looked up at each paint, so a divider needs no theme handling of its own
    // beyond a repaint.
    void paintEvent(QPaintEvent*) override
    {
        QColor line = ThemePalettes::current().line.resolved();
        line.setAlphaF(0.6f);
        QPainter(this).fillRect(rect(), line);
    }
};

} // namespace

// The body reads m_setup, since setup has been moved from. The widgets must all exist before
// applyTheme and rebuildRows run at the end, because both use them unchecked.
PaletteView::PaletteView(
    ActionStore& actions, Setup setup, std::function<void(const PaletteChoice&)> onChoose, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_setup(std::move(setup))
    , m_onChoose(std::move(onChoose))
    , m_beep([] { QApplication::beep(); })
    , m_restingPointer(QCursor::pos())
{
    auto* inner = new QWidget;
    inner->setFixedWidth(width);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The panel's chrome adds one point around the content, so the bands round one point less.
    const double bandRadius = cornerRadius - 1;
    m_header = new PaletteHeader(m_setup.capture, m_setup.captureRefusal, bandRadius, inner);
    column->addWidget(m_header);

    auto* queryRow = new QHBoxLayout;
    queryRow->setContentsMargins(16, 13, 16, 13);
    queryRow->setSpacing(12);
    m_query = new QLineEdit(inner);
    m_query->setFrame(false);
    m_query->setFont(systemFont(21));
    m_query->setPlaceholderText(QStringLiteral("Type an action, or what you want…"));
    m_query->setAccessibleName(QStringLiteral("Action or request"));
    m_query->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Lets eventFilter take Return, Tab and the arrows before the field acts on them.
    m_query->installEventFilter(this);
    queryRow->addWidget(m_query, 1);
    // Without a shortcut m_shortcutCaps stays null, and so does what shortcutCaps() returns.
    if (m_setup.paletteShortcut) {
        m_shortcutCaps = new Keycaps(m_setup.paletteShortcut->displayParts(), Keycaps::Size::Small, inner);
        queryRow->addWidget(m_shortcutCaps, 0, Qt::AlignVCenter);
    }
    column->addLayout(queryRow);
    column->addWidget(new Divider(inner));

    m_list = new QScrollArea(inner);
    m_list->setFrameShape(QFrame::NoFrame);
    // Keeps the scroll area from taking the keyboard away from the query field.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setWidgetResizable(true);
    m_list->viewport()->setAutoFillBackground(false);
    m_rowsHost = new QWidget;
    m_rowsHost->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(listPadding, listPadding, listPadding, listPadding);
    // Row height plus spacing must come to rowStep, which listHeight counts with.
    m_rowsLayout->setSpacing(rowStep - PaletteRow::height);
    m_list->setWidget(m_rowsHost);
    column->addWidget(m_list);
    column->addWidget(new Divider(inner));

    m_footer = new PaletteFooter(m_setup.defaultEngine, bandRadius, inner);
    column->addWidget(m_footer);

    auto* chrome = new PanelChrome(cornerRadius, inner, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(chrome);

    // The highlight returns to the first row before the rebuild, because rebuildRows highlights
    // whatever m_selection holds.
    connect(m_query, &QLineEdit::textChanged, this, [this] {
        m_selection = 0;
        rebuildRows();
    });
    connect(&m_actions, &ActionStore::actionsChanged, this, &PaletteView::rebuildRows);
    connect(&Theme::shared(), &Theme::changed, this, &PaletteView::applyTheme);
    applyTheme();
    rebuildRows();
}

QString PaletteView::query() const
{
    return m_query->text();
}

// Computed afresh at each call and not cached, so the answer follows the field and the store as
// they are now.
QList<PaletteChoice> PaletteView::rows() const
{
    const std::optional<QString> captured = m_setup.capture ? std::optional(m_setup.capture->text) : std::nullopt;
    return PaletteRows::rows(query(), captured, m_setup.suggestsPrompt, m_actions.enabledActions());
}

std::optional<QString> PaletteView::rememberText() const
{
    const std::optional<QString> captured = m_setup.capture ? std::optional(m_setup.capture->text) : std::nullopt;
    return PaletteRows::rememberText(query(), captured);
}

// Without a capture only a remember command with its own text enables the list, as a remember row
// is the one kind that run() hands on then.
bool PaletteView::isListEnabled() const
{
    return m_setup.capture.has_value() || rememberText().has_value();
}

// Three rows take 3 × 38 + 12 = 126, none take 12, and eight would take 316 but are held to 278.
int PaletteView::listHeight(qsizetype rowCount)
{
    return int(std::min<qsizetype>(rowCount * rowStep + 2 * listPadding, tallestList));
}

void PaletteView::run()
{
    const QList<PaletteChoice> current = rows();
    if (m_selection < 0 || m_selection >= current.size())
        return;
    const PaletteChoice choice = current[m_selection];
    // A remember row carries the text to save, so it alone can run without a capture.
    if (choice.kind() != PaletteChoice::Kind::Remember && !m_setup.capture) {
        m_beep();
        return;
    }
    // Handing the row on may close the palette and replace this view: nothing is touched after.
    const std::function<void(const PaletteChoice&)> onChoose = m_onChoose;
    // The local copy keeps the callable alive during the call even if the view, and m_onChoose
    // with it, is destroyed.
    if (onChoose)
        onChoose(choice);
}

void PaletteView::moveSelection(int step)
{
    const int count = int(rows().size());
    if (count == 0)
        return;
    // The remainder of a negative number is negative in C++, hence the added count. With 5 rows,
    // up from 0 gives -1, then 4; down from 4 gives 5, then 0.
    setSelection(((m_selection + step) % count + count) % count);
}

void PaletteView::setSelection(int selection)
{
    // Stored unchecked: an index outside the rows leaves every row unhighlighted and skips the
    // scrolling. The size adjustment below comes before the scrolling because that works from row
    // positions, which may not be laid out yet just after a rebuild.
    m_selection = selection;
    for (qsizetype index = 0; index < m_rowViews.size(); ++index)
        m_rowViews[index]->setHighlighted(index == m_selection);
    if (m_selection >= 0 && m_selection < m_rowViews.size()) {
        // Only as far as needed to bring the row into view.
        m_rowsHost->adjustSize();
        m_list->ensureWidgetVisible(m_rowViews[m_selection], 0, listPadding);
    }
}

void PaletteView::rebuildRows()
{
    const QList<PaletteChoice> current = rows();
    const bool enabled = isListEnabled();
    // Deleting a row widget also takes it out of the layout, so the pointers in m_rowViews must be
    // cleared at once and the loop below finds only what is left, such as the stretch.
    qDeleteAll(m_rowViews);
    m_rowViews.clear();
    // The stretch that kept the rows at the top goes too; it comes back after them.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0))
        delete item;

    const bool queryIsEmpty = query().isEmpty();
    for (qsizetype index = 0; index < current.size(); ++index) {
        PaletteRow::Look look {current[index]};
        // The badge shows only while nothing is typed. The kind is checked first because action()
        // is dereferenced.
        if (current[index].kind() == PaletteChoice::Kind::Action)
            look.showsBadge
                = m_setup.suggestsPrompt && queryIsEmpty && current[index].action()->id == QLatin1String("prompt");
        if (current[index].kind() == PaletteChoice::Kind::Remember)
            look.kindLabel = memoryKindLabel(MemoryStore::guessKind(current[index].text()));
        auto* row = new PaletteRow(std::move(look), m_rowsHost);
        row->setDimmed(!enabled);
        row->setHighlighted(index == m_selection);
        // Captured by value. The index stays right for the row's whole life, since any change to
        // the list replaces the rows.
        const int rowIndex = int(index);
        row->onPointer = [this, rowIndex](QPointF globalPosition) { pointerOverRow(rowIndex, globalPosition); };
        // run() reads m_selection, so the clicked row has to be selected first.
        row->onClick = [this, rowIndex] {
            setSelection(rowIndex);
            run();
        };
        m_rowsLayout->addWidget(row);
        // Rows added to a visible list would otherwise appear only on a later turn.
        row->show();
        m_rowViews.append(row);
    }
    m_rowsLayout->addStretch(1);
    // Disabling the list stops the mouse only. The query field lies outside it, so Return still
    // reaches run(), which beeps for a row that needs a capture.
    m_list->setEnabled(enabled);
    m_list->setFixedHeight(listHeight(current.size()));
    // Comes after the new rows and height are in place, so the highlighted row is scrolled into
    // view within the new list.
    setSelection(m_selection);
}

void PaletteView::pointerOverRow(int row, QPointF globalPosition)
{
    if (m_restingPointer) {
        // Horizontal and vertical distance are added: 0.4 and 0.5 make 0.9 and still count as
        // resting, while a whole point in either direction counts as moved.
        if ((globalPosition - *m_restingPointer).manhattanLength() < 1)
            return;
        // From here on the test above is skipped and a row is selected as soon as the pointer is
        // reported over it.
        m_restingPointer.reset();
    }
    setSelection(row);
}

bool PaletteView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_query || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // Caught before the field or the focus chain sees them, so Tab never leaves the field.
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        run();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Tab:
        moveSelection(1);
        return true;
    // Shift+Tab arrives as its own key, Backtab, not as Tab with a modifier.
    case Qt::Key_Up:
    case Qt::Key_Backtab:
        moveSelection(-1);
        return true;
    // Typing, Esc and all other keys go on to the field.
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void PaletteView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The field is the timer's context object, so the call is dropped if the field is destroyed
    // within the delay.
    QTimer::singleShot(focusDelayMilliseconds, m_query, [query = m_query] { query->setFocus(Qt::OtherFocusReason); });
}

// Runs once from the constructor and again at each theme change. It starts from the widgets'
// present palettes, so roles not set here keep their colours.
void PaletteView::applyTheme()
{
    const ThemePalette palette = ThemePalettes::current();
    QPalette colors = m_query->palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, palette.ink.resolved());
    colors.setColor(QPalette::PlaceholderText, palette.muted.resolved());
    colors.setColor(QPalette::Highlight, palette.accent.resolved());
    colors.setColor(QPalette::HighlightedText, Qt::white);
    m_query->setPalette(colors);
    QPalette listColors = m_list->palette();
    listColors.setColor(QPalette::Window, Qt::transparent);
    listColors.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(listColors);
    m_rowsHost->setPalette(listColors);

    // A slim bar in the muted colour, as floating panels show it, not the style's full scroll bar.
    QColor handle = palette.muted.resolved();
    handle.setAlphaF(0.45f);
    // The inner text is completed first and then fills the single %1 of the style sheet. Alpha is
    // written on the 0 to 255 scale, where 0.45 becomes 115.
    m_list->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 8px; background: transparent; margin: 4px 2px 4px 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(QStringLiteral("rgba(%1, %2, %3, %4)")
                     .arg(handle.red())
                     .arg(handle.green())
                     .arg(handle.blue())
                     .arg(handle.alpha())));
}

} // namespace scrivlet
