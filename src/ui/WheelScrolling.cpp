#include "ui/WheelScrolling.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QScrollBar>
#include <QWidget>

namespace scrivlet {

namespace {

// Set while the control holds a focus the keyboard gave it.
constexpr const char* keyboardFocusProperty = "scrivletWheelKeyboardFocus";

// The controls whose value the wheel turns. A scroll bar scrolls: that is what the wheel is for.
bool turnsWithWheel(const QObject* object)
{
    if (qobject_cast<const QScrollBar*>(object))
        return false;
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSlider*>(object)
        || qobject_cast<const QAbstractSpinBox*>(object);
}

class WheelFilter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            if (turnsWithWheel(watched)) {
                // The wheel passing over it gives it no focus.
                auto* control = static_cast<QWidget*>(watched);
                if (control->focusPolicy() == Qt::WheelFocus)
                    control->setFocusPolicy(Qt::StrongFocus);
            }
            return false;
        case QEvent::FocusIn:
            if (turnsWithWheel(watched))
                noteFocus(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)->reason());
            return false;
        case QEvent::Wheel:
            if (turnsWithWheel(watched) && !takesWheel(static_cast<QWidget*>(watched))) {
                // Unused here, the event goes on to the parents, up to the scroll area.
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    static void noteFocus(QWidget* control, Qt::FocusReason reason)
    {
        switch (reason) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            control->setProperty(keyboardFocusProperty, true);
            break;
        case Qt::PopupFocusReason:
        case Qt::ActiveWindowFocusReason:
        case Qt::MenuBarFocusReason:
            // Back from its own list, or from another window: the focus is what it was.
            break;
        default:
            control->setProperty(keyboardFocusProperty, false);
            break;
        }
    }
};

} // namespace

void keepWheelForScrolling()
{
    static WheelFilter* filter = nullptr;
    if (filter)
        return;
    filter = new WheelFilter;
    qApp->installEventFilter(filter);
    // Controls polished before this call keep the focus policy they had: set it on them too.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (turnsWithWheel(widget) && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
    }
}

bool takesWheel(const QWidget* control)
{
    if (!turnsWithWheel(control))
        return true;
    return control->hasFocus() && control->property(keyboardFocusProperty).toBool();
}

} // namespace scrivlet
