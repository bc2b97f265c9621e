#include "ui/WheelScrolling.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

namespace scrivlet {

namespace {

// The control the keyboard is in and may turn with the wheel, while it holds the focus; none when
// the keyboard's claim has ended.
QPointer<QWidget> claimedControl;

// The controls whose value the wheel turns. A scroll bar scrolls: that is what the wheel is for.
bool turnsWithWheel(const QObject* object)
{
    if (qobject_cast<const QScrollBar*>(object))
        return false;
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSlider*>(object)
        || qobject_cast<const QAbstractSpinBox*>(object);
}

// Whether `widget` is `control` or a part of it: a child, or a window of its own such as a pop-up
// button's list.
bool isPartOf(const QWidget* widget, const QWidget* control)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget == control)
            return true;
    }
    return false;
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
        case QEvent::MouseButtonPress:
            // A click anywhere but on the control ends the keyboard's claim on it. Only the widget
            // under the pointer gets the event as it came (spontaneous); its parents get copies.
            if (event->spontaneous() && watched->isWidgetType())
                endClaimUnlessOver(static_cast<QWidget*>(watched));
            return false;
        case QEvent::Wheel:
            // A wheel that starts anywhere but over the control, scrolling the page round it or
            // anything else, ends the claim too: the page may bring the control under the pointer
            // with the next notch, and that notch goes on scrolling the page.
            if (event->spontaneous() && watched->isWidgetType())
                endClaimUnlessOver(static_cast<QWidget*>(watched));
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
            claimedControl = control;
            break;
        case Qt::PopupFocusReason:
        case Qt::ActiveWindowFocusReason:
        case Qt::MenuBarFocusReason:
            // Back from its own list, or from another window: the focus is what it was.
            break;
        default:
            if (claimedControl == control)
                claimedControl = nullptr;
            break;
        }
    }

    static void endClaimUnlessOver(const QWidget* under)
    {
        if (claimedControl && !isPartOf(under, claimedControl))
            claimedControl = nullptr;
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
    return control == claimedControl && control->hasFocus();
}

} // namespace scrivlet
