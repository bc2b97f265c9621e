/*
 * Gives marked captions the heading role through a dynamic property and a factory that Qt asks
 * when it needs an interface. The factory is installed once, at the first marking.
 */
#include "ui/AccessibleHeading.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace scrivlet {

namespace {

const char* const headingProperty = "scrivletAccessibleHeading";

class HeadingAccessible : public QAccessibleWidget
{
public:
    explicit HeadingAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Heading)
    { }

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        // The base class does not read a label's own text, so an unnamed QLabel would be a heading
        // without a name.
        if (kind == QAccessible::Name && text.isEmpty()) {
            if (const auto* label = qobject_cast<const QLabel*>(widget()))
                text = label->text();
        }
        return text;
    }
};

QAccessibleInterface* headingAccessible(const QString&, QObject* object)
{
    if (object && object->isWidgetType() && object->property(headingProperty).toBool())
        return new HeadingAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void markAsHeading(QWidget* caption)
{
    static const bool installed = [] {
        QAccessible::installFactory(headingAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    caption->setProperty(headingProperty, true);
    // Its text or name may already have been announced through a plain label's interface.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(caption);
    // Qt caches interfaces, and the role is fixed at construction. Dropping a cached one with
    // another role makes the next query reach the factory, which now finds the property.
    if (made && made->role() != QAccessible::Heading)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace scrivlet
