#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <qwindowdefs.h>

#include <chrono>

namespace scrivlet {

// A key typed while the keyboard was held: Qt's key, the modifiers, and the text it types (empty
// for keys that type none, such as the arrows).
struct HeldKey
{
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;

    bool operator==(const HeldKey&) const = default;
};

// Keeps what the user types from reaching other programs while one of ours is on its way to the
// screen: from `hold` on, a key typed while another program's window has the keyboard is kept
// here, in order, instead of reaching it; a key typed in one of our windows reaches that window as
// usual. `release` gives the keyboard back; the keys kept so far stay until taken, and so do keys
// typed while the keyboard was still held that reach us only after the release (`keyHeld` tells
// of each), so that no key typed under the hold is lost.
//
// Call `hold` from a global shortcut's `pressed` handler: the shortcut's own press keeps the
// keyboard still until the handler returns, so even keys typed right after it are kept.
class KeyboardHold : public QObject
{
    Q_OBJECT

public:
    // The hold ends by itself this long after it was last asked for, so that the keyboard can
    // never stay taken when the window meant to get it never comes.
    static constexpr std::chrono::milliseconds limit {3000};

    using QObject::QObject;

    // Takes the keyboard (a hold already on stays on, its keys kept and its limit counted afresh);
    // false when the display server refused. Keys still kept from an earlier hold are dropped.
    virtual bool hold() = 0;
    // `hold`, keeping the keys already kept: those of a hold that ran out before the window meant
    // to get them came.
    virtual bool holdOn() = 0;
    // Gives the keyboard back; keeps the keys held so far. Nothing when not held.
    virtual void release() = 0;
    // Gives the keyboard back and drops every key of this hold, those still on their way too:
    // the window they were meant for is gone.
    virtual void discard() = 0;
    virtual bool isHeld() const = 0;
    // The keys kept since the hold began, in the order typed; they are kept no longer.
    virtual QList<HeldKey> takeHeldKeys() = 0;

    // Runs `post` (synthetic strokes for the app in front) with the keyboard given back for that
    // moment only, then holds it again: the strokes reach the app, and a key the user types
    // meanwhile does not (it is kept, after those kept so far).
    template <typename Post> void letThrough(Post post)
    {
        if (!isHeld()) {
            post();
            return;
        }
        suspend();
        post();
        resume();
    }

signals:
    // A key was kept (also one typed under the hold that reached us after `release`).
    void keyHeld();
    // While held, one of our windows took the keyboard: keys typed from now on reach it, after
    // those kept so far. The moment to hand the kept keys to it and end the hold.
    void ownWindowFocused(WId window);

protected:
    // For `letThrough`: lets go without ending the hold, then takes the keyboard again, with no
    // key but the synthetic ones handled in between.
    virtual void suspend() = 0;
    virtual void resume() = 0;
};

} // namespace scrivlet
