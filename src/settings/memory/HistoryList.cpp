/*
 * Lists fixes in rows that a delegate paints straight from the model's records. setRecords()
 * replaces the model's copy and the selection, and m_showing keeps that from being reported as the
 * user's choice. The user's choices and menu requests leave as signals that carry a record's id,
 * not its row, and the list itself removes nothing. A ticker moves the model's stored time
 * forward, which repaints the ages.
 */
#include "settings/memory/HistoryList.h"

#include "palette/ColorOpacity.h"
#include "platform/Clock.h"
#include "settings/memory/HistoryTexts.h"
#include "ui/ClampedText.h"
#include "ui/Fonts.h"
#include "ui/RelativeDate.h"
#include "ui/RelativeDateTicker.h"
#include "ui/RowPlate.h"
#include "ui/ThemePalette.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

namespace scrivlet {
namespace {

// The blank strip under a row: sizeHint() adds it and paint() takes it off again, so the plates do
// not touch.
constexpr int rowGap = 2;
constexpr double rowRadius = 8;
constexpr QMarginsF rowPadding {10, 7, 10, 7};
constexpr double lineGap = 3;
constexpr int resultLines = 2;

QFont actionFont()
{
    return systemFont(12.5, QFont::DemiBold);
}

QFont resultFont()
{
    return systemFont(11.5);
}

QFont smallFont()
{
    return systemFont(10.5);
}

} // namespace

// Keeps one moment, m_now, for all rows, so the ages painted together are counted from the same
// time.
class HistoryList::Model : public QAbstractListModel
{
public:
    Model(const Clock& clock, QObject* parent)
        : QAbstractListModel(parent)
        , m_clock(clock)
    { }

    void setRecords(const QList<FixRecord>& records)
    {
        beginResetModel();
        m_records = records;
        // Taken inside the reset, so views never see new records with the old time.
        m_now = m_clock.now();
        endResetModel();
    }

    const QList<FixRecord>& records() const { return m_records; }
    QDateTime now() const { return m_now; }

    // The rows' "how long ago" counts from this moment on.
    void refreshNow()
    {
        m_now = m_clock.now();
        // Announces changed data rather than a reset, which keeps the selection and the scroll
        // position. An empty list has no last row to name, hence the check.
        if (!m_records.isEmpty())
            emit dataChanged(index(0), index(int(m_records.size()) - 1));
    }

    // Looks at every record, so it does not depend on their order; none for an empty list.
    std::optional<QDateTime> newestDate() const
    {
        std::optional<QDateTime> newest;
        for (const FixRecord& record : m_records)
            if (!newest || record.date > *newest)
                newest = record.date;
        return newest;
    }

    // A flat list: rows exist only under the invalid root index.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_records.size()); }

    // The row as one line of text for screen readers, in the order it is painted. The delegate
    // does not use it but reads the record itself.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_records.size())
            return {};
        const FixRecord& record = m_records[index.row()];
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QStringList {record.actionName, relativeDateText(record.date, m_now),
                HistoryTexts::resultLine(record), HistoryTexts::appAndEngine(record)}
                .join(QStringLiteral(", "));
        return {};
    }

private:
    const Clock& m_clock;
    QList<FixRecord> m_records;
    QDateTime m_now;
};

class HistoryList::Delegate : public QStyledItemDelegate
{
public:
    Delegate(const Model& model, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    { }

    // Ignores the index and always reserves both result lines, because setUniformItemSizes() lets
    // the view use one row's height for all. If the parts add up to 78.3, the row is 79 plus the
    // gap of 2, so 81.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const double height = rowPadding.top() + QFontMetricsF(actionFont()).height() + lineGap
            + resultLines * QFontMetricsF(resultFont()).lineSpacing() + lineGap + QFontMetricsF(smallFont()).height()
            + rowPadding.bottom();
        return QSize(option.rect.width(), int(std::ceil(height)) + rowGap);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.row() >= m_model.records().size())
            return;
        const FixRecord& record = m_model.records()[index.row()];
        const ThemePalette palette = ThemePalettes::current();
        const bool selected = option.state & QStyle::State_Selected;
        const bool focused = option.state & QStyle::State_HasFocus;
        const QRectF row = QRectF(option.rect).adjusted(0, 0, 0, -rowGap);
        // The view uses the same painter for the other rows, so font, pen and hints are put back
        // at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        paintRowPlate(*painter, row, rowRadius, selected, focused);
        // The other text colours are this one at lower opacity, so they follow the selection too.
        const QColor text = selected ? QColor(Qt::white) : palette.ink.resolved();
        const QRectF content = row.marginsRemoved(rowPadding);
        double top = content.top();

        // Action, and how long ago on the right.
        const QString when = relativeDateText(record.date, m_model.now());
        const QFontMetricsF smallMetrics(smallFont());
        // The age is measured first and shown in full; the action name gets what is left.
        const double whenWidth = smallMetrics.horizontalAdvance(when);
        const QFontMetricsF actionMetrics(actionFont());
        painter->setFont(smallFont());
        painter->setPen(withOpacity(text, 0.75));
        painter->drawText(QRectF(content.right() - whenWidth, top, whenWidth, actionMetrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, when);
        painter->setFont(actionFont());
        painter->setPen(text);
        // With content 200 wide and an age of 60, the name has 132 before it is cut with an
        // ellipsis. In a very narrow column the width stops at 0 instead of going negative.
        const double actionWidth = std::max(0.0, content.width() - whenWidth - 8);
        painter->drawText(QRectF(content.left(), top, actionWidth, actionMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, actionMetrics.elidedText(record.actionName, Qt::ElideRight, actionWidth));
        top += actionMetrics.height() + lineGap;

        // The result on at most two lines.
        const QFontMetricsF resultMetrics(resultFont());
        painter->setFont(resultFont());
        painter->setPen(withOpacity(text, 0.8));
        for (const QString& line :
            clampedLines(HistoryTexts::resultLine(record), resultFont(), content.width(), resultLines)) {
            painter->drawText(QRectF(content.left(), top, content.width(), resultMetrics.lineSpacing()),
                Qt::AlignLeft | Qt::AlignVCenter, line);
            top += resultMetrics.lineSpacing();
        }
        // Counted from the reserved lines, not from those drawn, so a one-line result leaves a
        // blank line and the last text sits at the same height in every row.
        top = content.top() + actionMetrics.height() + lineGap + resultLines * resultMetrics.lineSpacing() + lineGap;

        // App · engine.
        painter->setFont(smallFont());
        painter->setPen(withOpacity(text, 0.65));
        painter->drawText(QRectF(content.left(), top, content.width(), smallMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            smallMetrics.elidedText(HistoryTexts::appAndEngine(record), Qt::ElideRight, content.width()));
        painter->restore();
    }

private:
    const Model& m_model;
};

HistoryList::HistoryList(const Clock& clock, QWidget* parent)
    : QListView(parent)
    , m_model(new Model(clock, this))
{
    setModel(m_model);
    setItemDelegate(new Delegate(*m_model, this));
    setAccessibleName(QStringLiteral("Recent fixes"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A bar that is always there keeps the row width, and so the line breaks, the same whether or
    // not the list overflows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(8, 8, 8, 8);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setMouseTracking(true);
    connect(this, &QWidget::customContextMenuRequested, this, &HistoryList::showMenu);
    // "8 seconds ago" stays true while the window is open.
    m_ticker = new RelativeDateTicker(*this, clock, [this] { return m_model->newestDate(); });
    connect(m_ticker, &RelativeDateTicker::tick, this, [this] { m_model->refreshNow(); });
    // Connected after setModel(), which installs the selection model used here. Clicks and arrow
    // keys both arrive this way, but a click on the row that is already current changes nothing
    // and emits nothing.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!m_showing && current.isValid() && current.row() < m_model->records().size())
            emit chosen(m_model->records()[current.row()].id);
    });
}

void HistoryList::setRecords(const QList<FixRecord>& records, const std::optional<QUuid>& selected)
{
    // Clearing and setting the current row below both fire currentChanged; the flag keeps them
    // from being emitted as `chosen`.
    m_showing = true;
    // Equal records skip the reset, so the view is not rebuilt when only the selection differs.
    if (records != m_model->records()) {
        m_model->setRecords(records);
        // The ticker works from the newest date, which may have changed with the records.
        m_ticker->restart();
    }
    selectionModel()->clear();
    // Does not run when nothing is selected, and an id that is not in the list leaves no row lit.
    for (qsizetype row = 0; selected && row < records.size(); ++row) {
        if (records[row].id == *selected) {
            const QModelIndex index = m_model->index(int(row));
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            scrollTo(index);
            break;
        }
    }
    m_showing = false;
}

const QList<FixRecord>& HistoryList::records() const
{
    return m_model->records();
}

void HistoryList::keyPressEvent(QKeyEvent* event)
{
    // Keypad Enter carries KeypadModifier, which is masked out below so that it works like Return.
    // With other modifiers, such as Shift+Return, the key goes to the base class.
    const bool press = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    const QModelIndex current = currentIndex();
    if (!press || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !current.isValid()
        || current.row() >= m_model->records().size()) {
        QListView::keyPressEvent(event);
        return;
    }
    // Return does what Space does: the row the keyboard is on is the one chosen.
    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
    // Emitted by hand because the row is already current, so currentChanged would not fire.
    emit chosen(m_model->records()[current.row()].id);
    event->accept();
}

void HistoryList::showMenu(const QPoint& position)
{
    // The position is in viewport coordinates, as indexAt() expects; a click below the last row
    // finds no index and opens no menu.
    const QModelIndex index = indexAt(position);
    if (!index.isValid() || index.row() >= m_model->records().size())
        return;
    // The id is copied because exec() runs an event loop, during which setRecords() may put
    // another fix in this row.
    const QUuid id = m_model->records()[index.row()].id;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Copy Result"), this, [this, id] { emit copyResultRequested(id); });
    menu.addAction(QStringLiteral("Copy Original"), this, [this, id] { emit copyOriginalRequested(id); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Delete"), this, [this, id] { emit deleteRequested(id); });
    // Blocks until the menu closes, so the menu can live on the stack.
    menu.exec(viewport()->mapToGlobal(position));
}

} // namespace scrivlet
