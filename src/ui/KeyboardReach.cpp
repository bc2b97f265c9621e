#include "ui/KeyboardReach.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace scrivlet {

namespace {

constexpr const char* reachableProperty = "scrivletKeyboardReachable";
// Set while the button holds a focus the keyboard gave it (Tab, Shift+Tab, the arrows). A window
// that comes forward also hands its first control the focus; that one is not the user's pick, so
// Return keeps its meaning for the window and no ring shows.
constexpr const char* keyboardFocusProperty = "scrivletKeyboardFocus";

bool isPressKey(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return false;
    return event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// One filter serves every reachable button.
class ReachFilter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button)
            return false;
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            button->setProperty(
                keyboardFocusProperty, reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason);
            return false;
        }
        if (event->type() == QEvent::FocusOut) {
            button->setProperty(keyboardFocusProperty, false);
            return false;
        }
        if (!hasKeyboardFocus(button))
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Space, Return and Enter belong to the focused button, not to the window's shortcuts.
            if (isPressKey(static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (isPressKey(key)) {
            if (button->isEnabled() && !key->isAutoRepeat())
                button->click();
            return true;
        }
        if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
            return false;
        const bool forward = key->key() == Qt::Key_Right || key->key() == Qt::Key_Down;
        const bool backward = key->key() == Qt::Key_Left || key->key() == Qt::Key_Up;
        if (!forward && !backward)
            return false;
        // The arrows walk the focus chain as Tab and Shift+Tab do.
        QKeyEvent tab(
            QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QCoreApplication::sendEvent(button, &tab);
        return true;
    }
};

// Keeps one Tab stop in a group of checkable buttons and moves through them with the arrows.
class ArrowGroup : public QObject
{
public:
    ArrowGroup(const QList<QAbstractButton*>& buttons, QObject* parent)
        : QObject(parent)
        , m_buttons(buttons)
    {
        for (QAbstractButton* button : m_buttons) {
            button->installEventFilter(this);
            connect(button, &QAbstractButton::toggled, this, &ArrowGroup::refresh);
        }
        refresh();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const bool forward = key->key() == Qt::Key_Right || key->key() == Qt::Key_Down;
        const bool backward = key->key() == Qt::Key_Left || key->key() == Qt::Key_Up;
        if (!forward && !backward)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        const qsizetype index = m_buttons.indexOf(button);
        if (index < 0)
            return false;
        const bool leftToRight = button->layoutDirection() != Qt::RightToLeft;
        const bool horizontal = key->key() == Qt::Key_Right || key->key() == Qt::Key_Left;
        const int step = (forward == (leftToRight || !horizontal)) ? 1 : -1;
        const qsizetype count = m_buttons.size();
        QAbstractButton* target = m_buttons.at((index + step + count) % count);
        target->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        target->click();
        return true;
    }

private:
    void refresh()
    {
        QAbstractButton* stop = nullptr;
        for (QAbstractButton* button : std::as_const(m_buttons)) {
            if (button->isChecked()) {
                stop = button;
                break;
            }
        }
        if (!stop && !m_buttons.isEmpty())
            stop = m_buttons.first();
        for (QAbstractButton* button : std::as_const(m_buttons))
            button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }

    QList<QAbstractButton*> m_buttons;
};

} // namespace

void makeArrowGroup(const QList<QAbstractButton*>& buttons)
{
    if (!buttons.isEmpty())
        new ArrowGroup(buttons, buttons.first());
}

void orderTabsByPosition(QWidget* root)
{
    struct Stop
    {
        QWidget* widget;
        QRect area;
    };
    QList<Stop> stops;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(root) || !widget->isEnabled())
            continue;
        // A control inside another stop (a field's own parts) moves with it.
        if (widget->focusProxy())
            continue;
        stops.append({widget, QRect(widget->mapTo(root, QPoint(0, 0)), widget->size())});
    }
    const bool rightToLeft = root->layoutDirection() == Qt::RightToLeft;
    // Two controls share a row when each one's middle lies within the other's height.
    const auto before = [rightToLeft](const Stop& first, const Stop& second) {
        const bool sameRow = first.area.top() <= second.area.center().y()
            && second.area.center().y() <= first.area.bottom() && second.area.top() <= first.area.center().y()
            && first.area.center().y() <= second.area.bottom();
        if (!sameRow)
            return first.area.center().y() < second.area.center().y();
        return rightToLeft ? first.area.left() > second.area.left() : first.area.left() < second.area.left();
    };
    // An insertion sort: the row test is not transitive, which std::sort does not allow.
    for (qsizetype index = 1; index < stops.size(); ++index) {
        const Stop moving = stops[index];
        qsizetype place = index;
        while (place > 0 && before(moving, stops[place - 1])) {
            stops[place] = stops[place - 1];
            --place;
        }
        stops[place] = moving;
    }
    for (qsizetype index = 1; index < stops.size(); ++index)
        QWidget::setTabOrder(stops[index - 1].widget, stops[index].widget);
}

void makeKeyboardReachable(QAbstractButton* button)
{
    static ReachFilter* filter = new ReachFilter;
    button->setFocusPolicy(Qt::StrongFocus);
    button->setProperty(reachableProperty, true);
    button->installEventFilter(filter);
}

bool isKeyboardReachable(const QWidget* widget)
{
    return widget && widget->property(reachableProperty).toBool();
}

bool hasKeyboardFocus(const QWidget* widget)
{
    return isKeyboardReachable(widget) && widget->hasFocus() && widget->property(keyboardFocusProperty).toBool();
}

} // namespace scrivlet
