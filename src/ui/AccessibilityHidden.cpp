/*
 * Keeps marked widgets quiet for assistive technology through a dynamic property and one
 * accessibility factory. Marking a widget sets the property; when Qt asks for its interface, the
 * factory finds the property and supplies one with no role, name or focus.
 */
#include "ui/AccessibilityHidden.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace scrivlet {

namespace {

const char* const hiddenProperty = "scrivletAccessibilityHidden";

class HiddenAccessible : public QAccessibleWidget
{
public:
    explicit HiddenAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* hiddenAccessible(const QString&, QObject* object)
{
    if (object && object->isWidgetType() && object->property(hiddenProperty).toBool())
        return new HiddenAccessible(static_cast<QWidget*>(object));
    // Null passes the object on to Qt's other factories, so unmarked widgets keep their usual
    // interface.
    return nullptr;
}

} // namespace

void hideFromAccessibility(QWidget* widget)
{
    static const bool installed = [] {
        QAccessible::installFactory(hiddenAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(hiddenProperty, true);
}

} // namespace scrivlet
