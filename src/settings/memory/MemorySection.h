#pragma once

#include "memory/MemoryItem.h"
#include "settings/memory/MemoryRow.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;

namespace scrivlet {

class Card;
class CardRow;

// One kind's section of the Memory pane: its heading with the number of memories shown, the
// kind's caption and "Clear…", over a card of memory rows. A row whose memory and look have not
// changed is kept from one showing to the next, so a search over many memories only moves rows
// about instead of making them all again.
class MemorySection : public QWidget
{
    Q_OBJECT

public:
    using RowFactory = std::function<MemoryRow*(const MemoryItem& item, const MemoryRow::Look& look)>;

    struct Entry
    {
        MemoryItem item;
        MemoryRow::Look look;
    };

    MemorySection(MemoryKind kind, RowFactory makeRow, QWidget* parent = nullptr);

    // Shows these rows in this order (the section hides itself when there are none). Rows kept out
    // of sight are kept for later only while their memory is among `stored`.
    void showEntries(const QList<Entry>& entries, const QSet<QUuid>& stored);

    MemoryKind kind() const { return m_kind; }
    // "About me · 2".
    QString heading() const { return m_heading; }
    QAbstractButton* clearButton() const { return m_clear; }
    // The rows shown, in order.
    QList<MemoryRow*> rows() const;

signals:
    void clearRequested();

private:
    struct View
    {
        CardRow* cardRow = nullptr;
        MemoryRow* row = nullptr;
        bool wouldUse = false;
        bool editing = false;
    };

    MemoryKind m_kind;
    RowFactory m_makeRow;
    QString m_heading;
    QLabel* m_headingLabel;
    QAbstractButton* m_clear;
    Card* m_card;
    QHash<QUuid, View> m_views;
};

} // namespace scrivlet
