#pragma once

#include <QObject>
#include <QPointer>
#include <qwindowdefs.h>

class QWidget;

namespace scrivlet {

struct Desktop;
class GlobalShortcuts;
class KeyboardHold;
class Workspace;

// Gives a window of ours the keyboard as it opens over another application at the user's request:
// the window manager is asked to activate it with the time of the global shortcut's press (the
// user's request), and the keyboard is held from the moment the window shows until the display
// server gives the window the keyboard. What the user types meanwhile, and what a hold running
// since the shortcut kept, then reaches the window in the order typed, never the application
// behind; so do keys typed under the hold that reach us only after it ended.
//
// The window manager may refuse a new window the keyboard until it is asked, and a window is on
// screen before the answer comes; a key typed in that moment would otherwise go to the
// application. Qt takes a window for active as soon as it asks for that itself, so only the
// display server's word (KeyboardHold::ownWindowFocused) counts as the window having the keyboard;
// the keys go to it once Qt has made it the active window too, so that its shortcuts see them.
//
// One window at a time: bringing another gives up on the one before.
class KeyboardHandover : public QObject
{
    Q_OBJECT

public:
    KeyboardHandover(
        KeyboardHold& hold, Workspace& workspace, const GlobalShortcuts& shortcuts, QObject* parent = nullptr);
    // The desktop's hold, workspace and shortcuts.
    explicit KeyboardHandover(Desktop& desktop, QObject* parent = nullptr);
    ~KeyboardHandover() override;

    // Gives `window` (a top-level window of ours, just shown) the keyboard; the kept keys go to its
    // focus widget, or to the window when it has none. A window that has the keyboard already
    // gets what a running hold kept, and nothing is held for it. Hidden before it has the
    // keyboard, the window gives the keyboard back and what was kept for it goes nowhere.
    void bring(QWidget* window);

    // The window being given the keyboard, or the last one given it while it stays on screen.
    QWidget* window() const { return m_window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void serverFocused(WId window);
    void handOver();
    // Makes the window Qt's active one when Qt takes it for its focus window still and so will not.
    void activateWhereQtWillNot();
    void deliverKeptKeys();
    // Gives up on the window: the keyboard back, and what was kept for it dropped when it never had
    // the keyboard.
    void forget();

    KeyboardHold& m_hold;
    Workspace& m_workspace;
    const GlobalShortcuts& m_shortcuts;
    QPointer<QWidget> m_window;
    // The display server gave the window the keyboard.
    bool m_serverFocused = false;
    // The kept keys went to the window; later ones follow as they come.
    bool m_handedOver = false;
};

} // namespace scrivlet
