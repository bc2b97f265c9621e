#include "ui/KeyboardReach.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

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

// Return and Enter on a focused list row.
class ReturnFilter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* row = qobject_cast<QAbstractButton*>(watched);
        if (!row || !row->hasFocus())
            return false;
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!isReturn || !isPressKey(key))
            return false;
        // Before any window shortcut on the key.
        event->accept();
        if (event->type() == QEvent::KeyPress && row->isEnabled() && !key->isAutoRepeat())
            row->click();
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

// The widgets that hold `parent`'s children, in the order a reader takes them: blocks whose heights
// overlap stand side by side and are read from the leading side, one after the other whole (a
// list, then the detail beside it); blocks above each other are read top to bottom.
QList<QWidget*> childrenInReadingOrder(QWidget* parent, QWidget* root)
{
    struct Block
    {
        QWidget* widget;
        QRect area;
    };
    QList<Block> blocks;
    for (QObject* object : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || widget->isWindow() || !widget->isVisibleTo(root))
            continue;
        blocks.append({widget, QRect(widget->mapTo(root, QPoint(0, 0)), widget->size())});
    }
    std::stable_sort(
        blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.area.top() < b.area.top(); });
    const bool rightToLeft = root->layoutDirection() == Qt::RightToLeft;
    QList<QWidget*> ordered;
    // Bands of blocks side by side, top to bottom: a block joins the band when at least half of it,
    // or of the band, lies at the band's height (a row a pixel into the next stays a row of its own).
    for (qsizetype first = 0; first < blocks.size();) {
        const int top = blocks[first].area.top();
        int bottom = top + blocks[first].area.height();
        qsizetype end = first + 1;
        for (; end < blocks.size(); ++end) {
            const QRect& next = blocks[end].area;
            const int overlap = std::min(bottom, next.top() + next.height()) - next.top();
            if (overlap <= 0 || overlap * 2 < std::min(next.height(), bottom - top))
                break;
            bottom = std::max(bottom, next.top() + next.height());
        }
        std::stable_sort(blocks.begin() + first, blocks.begin() + end, [rightToLeft](const Block& a, const Block& b) {
            const int aLead = rightToLeft ? -(a.area.left() + a.area.width()) : a.area.left();
            const int bLead = rightToLeft ? -(b.area.left() + b.area.width()) : b.area.left();
            return aLead != bLead ? aLead < bLead : a.area.top() < b.area.top();
        });
        for (qsizetype index = first; index < end; ++index)
            ordered.append(blocks[index].widget);
        first = end;
    }
    return ordered;
}

void appendInReadingOrder(QWidget* parent, QWidget* root, QList<QWidget*>& stops)
{
    for (QWidget* widget : childrenInReadingOrder(parent, root)) {
        // A control inside another stop (a field's own parts) moves with it.
        if ((widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            stops.append(widget);
        appendInReadingOrder(widget, root, stops);
    }
}

} // namespace

void makeArrowGroup(const QList<QAbstractButton*>& buttons)
{
    if (!buttons.isEmpty())
        new ArrowGroup(buttons, buttons.first());
}

void orderTabsByPosition(QWidget* root)
{
    QList<QWidget*> stops;
    appendInReadingOrder(root, root, stops);
    for (qsizetype index = 1; index < stops.size(); ++index)
        QWidget::setTabOrder(stops[index - 1], stops[index]);
}

void makeKeyboardReachable(QAbstractButton* button)
{
    static ReachFilter* filter = new ReachFilter;
    button->setFocusPolicy(Qt::StrongFocus);
    button->setProperty(reachableProperty, true);
    button->installEventFilter(filter);
}

void makeReturnPressRow(QAbstractButton* row)
{
    static ReturnFilter* filter = new ReturnFilter;
    row->installEventFilter(filter);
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
