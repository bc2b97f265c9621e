#pragma once

#include "platform/GlobalShortcuts.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace scrivlet {

class KeyboardHold;
class XKeyboardMapping;

// Global shortcuts as passive key grabs on the root window, on Qt's own X connection, so the
// presses arrive in Qt's event stream and are picked out by a native event filter.
//
// Each combination is grabbed once for every state of the lock keys (Caps Lock, Num Lock and
// Scroll Lock, found from the modifier map), so it fires whichever of them are on; each
// registration keeps the key and the modifier masks it holds. A BadAccess answer means another
// client holds the combination.
//
// The server announces a new keyboard through XKB on Qt's connection whenever keys come from
// another input device than the last ones (the first real key after a synthetic one, a second
// keyboard), mostly with the key map unchanged, and a layout switch the same way. At each notice
// the map is read once and every shortcut's letter looked up in it, in the first group that has
// it, as desktops place shortcuts (switching between the groups of one map moves nothing). The
// grabs wanted then are compared with those held, over all shortcuts together: the new ones are
// grabbed first and only then are those no longer wanted released, so no shortcut is ever without
// its grab and a press in the middle still comes here, never to the focused app. A notice that
// moves nothing sends no request beyond the map's read. A shortcut whose new key another client
// holds ends with nothing grabbed, as a refused first grab does, and is tried again at the next
// notice.
//
// A press keeps the keyboard still (a synchronous grab) until it is answered, so that what its
// handler takes (KeyboardHold) gets every key typed after it. It is answered only after the keys
// typed into a window of ours before it: Qt hands those to the window a moment after it read
// them (through its own queue, and with the accessibility bus on once the bus's keyboard
// listeners have seen them), and the shortcut read together with them acts after them, as it was
// pressed after them (an Escape that closes the palette, then the shortcut that opens it again).
// The same key pressed again after it was let go is a new press, wherever its release went; one
// with no release in between is the key's auto-repeat, dropped, and the grab it made active let go
// at once: it would last until the key is let go, and the window with the keyboard (the palette
// the first press opened) would lose it meanwhile. Qt takes a window of ours that loses the keyboard
// for more than a moment for one the user left, also to a grab: while the shortcut's key is held,
// Qt does not hear of the keyboard going to a grab (a busy program lets a repeat's grab go late)
// and coming back from it.
class X11GlobalShortcuts final : public GlobalShortcuts, private QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit X11GlobalShortcuts(QObject* parent = nullptr);
    ~X11GlobalShortcuts() override;

    Grab grab(std::uint32_t keyCode, std::uint32_t modifierMask, ShortcutIdentifier identifier) override;
    void ungrab(Handle handle) override;
    std::optional<NativeKey> lastPressedKey() const override { return m_lastPressedKey; }
    std::optional<std::uint32_t> lastPressTime() const override { return m_lastPressTime; }

    // The hold whose grab, while on, carries the presses here instead of the shortcuts' own.
    void setKeyboardHold(const KeyboardHold* hold) { m_keyboardHold = hold; }

    // Test seam: when set, called for each keyboard notice followed, once the new grabs are in
    // and before the old ones are released. Only tests set it.
    static inline std::function<void()> whileGrabsMoveForTests;

private:
    // A passive grab: the key and the full modifier mask (the shortcut's modifiers with one
    // state of the lock keys).
    using KeyGrab = std::pair<NativeKey, std::uint16_t>;

    struct Registration
    {
        std::uint32_t keyCode;
        std::uint32_t modifierMask;
        ShortcutIdentifier identifier;
        std::uint16_t modifiers = 0; // X modifier mask without lock keys
        // What it holds: one key, under each lock state; none while nothing is grabbed.
        std::set<KeyGrab> grabs;

        // The grabbed key, 0 while nothing is grabbed.
        NativeKey key() const { return grabs.empty() ? 0 : grabs.begin()->first; }
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Watches Qt hand keys to our widgets while one is on its way.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Reports the presses waiting to be answered, in order, and lets the keyboard go on.
    void answerPresses();
    // The key on its way never reached a widget (Qt dropped it): the presses wait no longer.
    void stopWaitingForOwnKey();
    // The grabs that make `registration` live under `mapping` (none when no key types its letter).
    static std::set<KeyGrab> wantedGrabs(const Registration& registration, const XKeyboardMapping& mapping);
    // Asks for all of `grabs` at once, then reads the answers: the grabs the server refused, with
    // their X error codes.
    static std::map<KeyGrab, std::uint8_t> grabKeys(const std::set<KeyGrab>& grabs);
    // Released by the time this returns, free for others and for a new grab.
    static void ungrabKeys(const std::set<KeyGrab>& grabs);
    // Every grab the registrations other than `except` hold.
    std::set<KeyGrab> heldGrabs(std::optional<Handle> except = std::nullopt) const;
    // Moves the grabs to the keys that type the shortcuts' letters now.
    void followKeyboardMapping();
    // Whether a press of `key` at `time` is the auto-repeat of the latest shortcut's press.
    bool isRepeat(NativeKey key, std::uint32_t time) const;
    // The key of the latest press was let go at `time`, if `key` is that key.
    void noteRelease(NativeKey key, std::uint32_t time);
    // Whether the server reports every release of a key, wherever it goes (XInput 2 raw events on
    // the root window, on Qt's connection, so they come in order with the presses).
    void watchReleases(bool on);

    QHash<Handle, Registration> m_registrations;
    Handle m_nextHandle = 1;
    std::optional<NativeKey> m_lastPressedKey;
    std::optional<std::uint32_t> m_lastPressTime;
    // Auto-repeat shows as more presses while the key is held, each after a release with the same
    // time (with detectable auto-repeat, without one). The user's own release goes wherever the
    // keyboard is by then: to the root window while the shortcut's grab lasts, to a window of ours
    // that took the keyboard meanwhile (the palette), or, once our grabs have ended, to another
    // client; the raw releases, which a repeat does not make, cover them all.
    bool m_held = false;
    const KeyboardHold* m_keyboardHold = nullptr;
    // Qt was kept from hearing that a repeat's grab took the keyboard from a window of ours: it
    // is kept from hearing of the keyboard's return as well.
    bool m_grabFocusOutHidden = false;
    std::uint32_t m_pressTime = 0;
    std::uint32_t m_releaseTime = 0;
    std::uint8_t m_xkbFirstEvent = 0;
    // The latest key event for a window of ours (an X key event type and key) while Qt has yet to
    // hand it to a widget.
    struct OwnKey
    {
        std::uint8_t type;
        NativeKey key;
    };
    std::optional<OwnKey> m_ownKeyOnItsWay;
    // Presses of live combinations waiting for that key, the keyboard held still meanwhile.
    struct PendingPress
    {
        ShortcutIdentifier identifier;
        std::uint32_t time;
    };
    QList<PendingPress> m_pressesToAnswer;
    QTimer m_answerLimit;
    // XInput's major opcode, 0 without it.
    std::uint8_t m_inputOpcode = 0;
    bool m_watchingReleases = false;
};

} // namespace scrivlet
