/*
 * Builds one memory kind's heading over a card of rows, and brings that card up to date without
 * remaking rows that can stay. showEntries() does the main work: it looks up each entry's id in
 * m_views, asks the row factory for a row where there is none or it has changed, and fills the
 * card in the order given. m_views also holds rows that are hidden for now, so rows() reads the
 * card's layout instead to tell what is shown.
 */
#include "settings/memory/MemorySection.h"

#include "ui/Card.h"
#include "ui/CardRow.h"
#include "ui/Fonts.h"
#include "ui/SectionLabel.h"
#include "ui/TextButton.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace scrivlet {
namespace {

QColor muted()
{
    return ThemePalettes::current().muted.resolved();
}

// Takes a row out at once and deletes it on a later turn: it may hold the control whose click
// led here.
void discard(QWidget* widget)
{
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace

MemorySection::MemorySection(MemoryKind kind, RowFactory makeRow, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_makeRow(std::move(makeRow))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    m_headingLabel = new SectionLabel(QString());
    header->addWidget(m_headingLabel, 0, Qt::AlignBottom);
    header->addWidget(new ThemedLabel(memoryKindDescription(kind), systemFont(11), muted), 0, Qt::AlignBottom);
    header->addStretch(1);
    m_clear = new TextButton(QStringLiteral("Clear…"), QString(), muted);
    m_clear->setAccessibleName(QStringLiteral("Clear ") + memoryKindLabel(kind) + QStringLiteral(" memories"));
    connect(m_clear, &QAbstractButton::clicked, this, &MemorySection::clearRequested);
    header->addWidget(m_clear, 0, Qt::AlignBottom);
    column->addLayout(header);

    m_card = new Card(0);
    column->addWidget(m_card);
}

void MemorySection::showEntries(const QList<Entry>& entries, const QSet<QUuid>& stored)
{
    // takeAt() gives up the layout item and not its widget, so the card rows live on and m_views
    // still points to them.
    while (QLayoutItem* item = m_card->rows()->takeAt(0))
        delete item;

    QSet<QUuid> shown;
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const Entry& entry = entries.at(index);
        const QUuid id = entry.item.id;
        // An id not seen before gives an empty View, whose null row counts as changed below.
        View view = m_views.value(id);
        // `editText` and `now` are not compared: a change in them alone keeps the row, and with it
        // the field being typed into.
        const bool unchanged = view.row && view.row->item() == entry.item && view.wouldUse == entry.look.wouldUse
            && view.editing == entry.look.editing;
        if (!unchanged) {
            if (view.cardRow)
                discard(view.cardRow);
            view.cardRow = new CardRow(false);
            view.row = m_makeRow(entry.item, entry.look);
            view.cardRow->add(view.row, 1);
            view.wouldUse = entry.look.wouldUse;
            view.editing = entry.look.editing;
            // The old card row is already due for deletion, so the map has to take the new
            // pointers before anything reads it again.
            m_views.insert(id, view);
        }
        view.cardRow->setShowDivider(index + 1 < entries.size());
        m_card->addRow(view.cardRow);
        // A row hidden by an earlier showing needs this to come back into view.
        view.cardRow->show();
        shown.insert(id);
    }
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        // With three memories stored and one matching a search, the other two are hidden here and
        // kept. One that has been forgotten is discarded instead, and erase() hands back the next
        // position.
        if (stored.contains(it.key())) {
            it->cardRow->hide();
            ++it;
        } else {
            discard(it->cardRow);
            it = m_views.erase(it);
        }
    }

    // heading() and screen readers get the mixed-case text; the capitals are for the eye.
    m_heading = memoryKindLabel(m_kind) + QStringLiteral(" · ") + QString::number(entries.size());
    m_headingLabel->setText(m_heading.toUpper());
    m_headingLabel->setAccessibleName(m_heading);
    setVisible(!entries.isEmpty());
}

QList<MemoryRow*> MemorySection::rows() const
{
    QList<MemoryRow*> found;
    for (int index = 0; index < m_card->rows()->count(); ++index) {
        if (auto* cardRow = qobject_cast<CardRow*>(m_card->rows()->itemAt(index)->widget()))
            found.append(cardRow->findChild<MemoryRow*>());
    }
    return found;
}

} // namespace scrivlet
