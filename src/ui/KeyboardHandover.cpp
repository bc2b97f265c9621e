#include "ui/KeyboardHandover.h"

#include "platform/Desktop.h"
#include "platform/GlobalShortcuts.h"
#include "platform/KeyboardHold.h"
#include "platform/Workspace.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace scrivlet {

KeyboardHandover::KeyboardHandover(
    KeyboardHold& hold, Workspace& workspace, const GlobalShortcuts& shortcuts, QObject* parent)
    : QObject(parent)
    , m_hold(hold)
    , m_workspace(workspace)
    , m_shortcuts(shortcuts)
{
    connect(&hold, &KeyboardHold::ownWindowFocused, this, &KeyboardHandover::serverFocused);
    // Keys typed under the hold that reach us after the window took the keyboard follow the others.
    connect(&hold, &KeyboardHold::keyHeld, this, [this] {
        if (m_handedOver && m_window && m_window->isVisible())
            deliverKeptKeys();
    });
}

KeyboardHandover::KeyboardHandover(Desktop& desktop, QObject* parent)
    : KeyboardHandover(desktop.keyboardHold, desktop.workspace, desktop.shortcuts, parent)
{ }

KeyboardHandover::~KeyboardHandover()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void KeyboardHandover::bring(QWidget* window)
{
    if (m_window && m_window != window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_serverFocused = false;
    m_handedOver = false;
    window->installEventFilter(this);
    const WId id = window->winId();
    if (m_workspace.hasKeyboard(id)) {
        m_serverFocused = true;
        handOver();
        return;
    }
    // A hold since the shortcut goes on with what it kept.
    m_hold.holdOn();
    m_workspace.activateOwnWindow(id, m_shortcuts.lastPressTime());
}

void KeyboardHandover::serverFocused(WId window)
{
    if (!m_window || m_handedOver || m_window->internalWinId() != window)
        return;
    m_serverFocused = true;
    // A window Qt holds for its focus window already (it asked for that itself, or it was shown
    // again before Qt let it go) hears of no activation; any other waits for Qt's, so that the
    // keys meet its shortcuts.
    if (m_window->isActiveWindow() || QGuiApplication::focusWindow() == m_window->windowHandle())
        handOver();
}

bool KeyboardHandover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::WindowActivate && m_serverFocused && !m_handedOver)
            handOver();
        else if (event->type() == QEvent::Hide)
            forget();
    }
    return QObject::eventFilter(watched, event);
}

void KeyboardHandover::handOver()
{
    m_handedOver = true;
    // Whether Qt activates the window itself is known only once it has read its own word on
    // this turn's focus changes, which it does after the display server's events of the turn.
    QMetaObject::invokeMethod(this, &KeyboardHandover::activateWhereQtWillNot, Qt::QueuedConnection);
    // Keys typed from now on come to the window itself, after the kept ones.
    m_hold.release();
    deliverKeptKeys();
}

void KeyboardHandover::activateWhereQtWillNot()
{
    // Hidden, a window stops being Qt's active window at once, but stays its focus window until Qt
    // has heard the display server take the keyboard away and no window of ours take it back
    // within a tenth of a second. Shown again and given the keyboard within that time (a busy
    // program reads the two together), it hears of no activation, since to Qt the focus never
    // moved: it would sit inactive, its focus widget without the focus, its shortcuts dead, and
    // would never hear that the user left it. Activated any earlier, it could still be deactivated
    // by Qt's giving up on the focus-out, read after it.
    if (m_window && m_handedOver && m_window->isVisible() && !m_window->isActiveWindow()
        && QGuiApplication::focusWindow() == m_window->windowHandle())
        QApplication::setActiveWindow(m_window);
}

void KeyboardHandover::deliverKeptKeys()
{
    for (const HeldKey& held : m_hold.takeHeldKeys()) {
        // A key that closed the window (Escape) takes the rest with it.
        if (!m_window || !m_window->isVisible())
            return;
        QPointer<QWidget> target = m_window->focusWidget() ? m_window->focusWidget() : m_window.data();
        QKeyEvent press(QEvent::KeyPress, held.key, held.modifiers, held.text);
        QCoreApplication::sendEvent(target, &press);
        if (!target)
            continue;
        QKeyEvent release(QEvent::KeyRelease, held.key, held.modifiers, held.text);
        QCoreApplication::sendEvent(target, &release);
    }
}

void KeyboardHandover::forget()
{
    // Gone before it had the keyboard, what was typed for it goes nowhere; gone after, so do keys
    // of its hold still on their way (unless a hold for another window runs meanwhile).
    if (!m_handedOver || !m_hold.isHeld())
        m_hold.discard();
    m_window->removeEventFilter(this);
    m_window = nullptr;
    m_serverFocused = false;
    m_handedOver = false;
}

} // namespace scrivlet
