#pragma once

#include "memory/FixRecord.h"

#include <QListView>
#include <QUuid>

#include <functional>
#include <optional>

namespace scrivlet {

class Clock;
class RelativeDateTicker;

// The list column of the Recent Fixes window: one row per fix shown (action and how long ago, the
// result on at most two lines, app and engine; how long ago is kept true while it is shown), the
// shown selection on the accent. Rows are
// painted, so five hundred fixes cost no widgets. A click or the arrow keys choose a row, and Space
// or Return the row the keyboard is on; while the list has the focus, the current row shows it
// (`paintRowPlate`). The context menu copies or deletes one.
class HistoryList : public QListView
{
    Q_OBJECT

public:
    explicit HistoryList(const Clock& clock, QWidget* parent = nullptr);

    // The fixes to list and the one drawn as selected (none: no row lit). Emits nothing.
    void setRecords(const QList<FixRecord>& records, const std::optional<QUuid>& selected);
    const QList<FixRecord>& records() const;

signals:
    // The user chose a row.
    void chosen(const QUuid& id);
    void copyResultRequested(const QUuid& id);
    void copyOriginalRequested(const QUuid& id);
    void deleteRequested(const QUuid& id);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showMenu(const QPoint& position);

    class Model;
    class Delegate;
    Model* m_model;
    RelativeDateTicker* m_ticker;
    bool m_showing = false;
};

} // namespace scrivlet
