#include "ui/ScrollAreaAccessible.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QScrollBar>

namespace scrivlet {

namespace {

class ScrollAreaAccessible : public QAccessibleWidget
{
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea* area)
        : QAccessibleWidget(area, QAccessible::Client)
    { }

    bool isValid() const override { return QAccessibleWidget::isValid() && area()->viewport(); }

    int childCount() const override { return int(children().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QWidgetList shown = children();
        if (index < 0 || index >= shown.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(shown.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(children().indexOf(static_cast<QWidget*>(child->object())));
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (!isValid() || !area()->isVisible())
            return nullptr;
        for (QWidget* part : children()) {
            if (QRect(part->mapToGlobal(QPoint(0, 0)), part->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(part);
        }
        return nullptr;
    }

private:
    QAbstractScrollArea* area() const { return static_cast<QAbstractScrollArea*>(widget()); }

    // The viewport, then what of the frame is shown: the scroll bars (in the containers that hold
    // them) and the corner.
    QWidgetList children() const
    {
        QWidgetList parts;
        if (!QAccessibleWidget::isValid())
            return parts;
        if (QWidget* viewport = area()->viewport())
            parts.append(viewport);
        for (const QScrollBar* bar : {area()->horizontalScrollBar(), area()->verticalScrollBar()}) {
            if (bar && bar->isVisible() && bar->parentWidget())
                parts.append(bar->parentWidget());
        }
        if (QWidget* corner = area()->cornerWidget(); corner && corner->isVisible())
            parts.append(corner);
        return parts;
    }
};

// Only where Qt would make its own scroll area interface: the item views, text editors and other
// scroll areas with interfaces of their own are asked for by their own class names first.
QAccessibleInterface* scrollAreaAccessible(const QString& className, QObject* object)
{
    const bool scrollArea
        = className == QLatin1String("QScrollArea") || className == QLatin1String("QAbstractScrollArea");
    if (scrollArea && object && object->isWidgetType())
        return new ScrollAreaAccessible(static_cast<QAbstractScrollArea*>(object));
    return nullptr;
}

} // namespace

void installScrollAreaAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(scrollAreaAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace scrivlet
