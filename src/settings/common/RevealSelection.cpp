#include "settings/common/RevealSelection.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

namespace scrivlet {

namespace {

// Room kept above and below a widget brought into view.
constexpr int margin = 12;

QScrollArea* scrollAreaHolding(QWidget* widget)
{
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(parent);
        if (area && area->widget() && area->widget()->isAncestorOf(widget))
            return area;
    }
    return nullptr;
}

void reveal(QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return;
    if (QScrollArea* area = scrollAreaHolding(widget))
        area->ensureWidgetVisible(widget, 0, margin);
}

} // namespace

void revealSelection(QWidget* detailTop, QWidget* row)
{
    const QPointer<QWidget> top(detailTop);
    const QPointer<QWidget> listed(row);
    QTimer::singleShot(0, qApp, [top, listed] {
        // The new detail and the list's rows settle first: their places are known only then.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        reveal(listed);
        reveal(top);
    });
}

} // namespace scrivlet
