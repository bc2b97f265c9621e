#include "platform/linux/X11GlobalShortcuts.h"

#include "platform/KeyboardHold.h"
#include "platform/StoredKeyCodes.h"
#include "platform/linux/XKeyboardMapping.h"
#include "platform/linux/XcbConnection.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>

#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>

namespace scrivlet {
namespace {

constexpr std::uint32_t numLockKeysym = 0xff7f;
constexpr std::uint32_t scrollLockKeysym = 0xff14;
constexpr std::uint16_t lockMask = XCB_MOD_MASK_LOCK;
constexpr std::uint32_t repeatWindowMilliseconds = 1000;
// How long a press waits at most for a key typed into a window of ours before it: Qt gives up on
// the accessibility bus's keyboard listeners after a tenth of a second.
constexpr std::chrono::milliseconds answerLimit {500};
// The modifier bits a shortcut is made of; the rest of an event's state (lock keys, keyboard
// group, pointer buttons) does not matter for matching.
constexpr std::uint16_t shortcutModifierBits
    = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Every combination of the lock keys' masks, none included.
QList<std::uint16_t> lockVariants(const XKeyboardMapping& mapping)
{
    QList<std::uint16_t> locks {lockMask};
    for (std::uint32_t keysym : {numLockKeysym, scrollLockKeysym}) {
        const std::uint16_t mask = mapping.modifierMaskOf(keysym);
        if (mask != 0 && !locks.contains(mask))
            locks.append(mask);
    }
    QList<std::uint16_t> variants {0};
    for (std::uint16_t lock : locks) {
        const qsizetype count = variants.size();
        for (qsizetype index = 0; index < count; ++index)
            variants.append(variants[index] | lock);
    }
    return variants;
}

// What is in `items` and not in `others`.
template <typename Item> std::set<Item> without(const std::set<Item>& items, const std::set<Item>& others)
{
    std::set<Item> rest;
    std::ranges::set_difference(items, others, std::inserter(rest, rest.end()));
    return rest;
}

// Lets the keyboard go on. Harmless when it is not frozen (a keyboard grab taken meanwhile already
// let it go on).
void thawKeyboard(xcb_timestamp_t time)
{
    if (xcb_connection_t* x = XcbConnection::connection()) {
        xcb_allow_events(x, XCB_ALLOW_ASYNC_KEYBOARD, time);
        xcb_flush(x);
    }
}

// Ends this program's grab of the keyboard, unless one was taken after `time`.
void releaseKeyboardGrab(xcb_timestamp_t time)
{
    if (xcb_connection_t* x = XcbConnection::connection()) {
        xcb_ungrab_keyboard(x, time);
        xcb_flush(x);
    }
}

} // namespace

X11GlobalShortcuts::X11GlobalShortcuts(QObject* parent)
    : GlobalShortcuts(parent)
    , m_xkbFirstEvent(XcbConnection::connection() ? XcbConnection::firstEventOf("XKEYBOARD") : 0)
{
    if (xcb_connection_t* x = XcbConnection::connection()) {
        const xcb_query_extension_reply_t* input = xcb_get_extension_data(x, &xcb_input_id);
        if (input && input->present)
            m_inputOpcode = input->major_opcode;
    }
    m_answerLimit.setSingleShot(true);
    m_answerLimit.setInterval(answerLimit);
    connect(&m_answerLimit, &QTimer::timeout, this, &X11GlobalShortcuts::stopWaitingForOwnKey);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11GlobalShortcuts::~X11GlobalShortcuts()
{
    // Never left with the keyboard still.
    for (const PendingPress& press : std::as_const(m_pressesToAnswer))
        thawKeyboard(press.time);
    watchReleases(false);
    ungrabKeys(heldGrabs());
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

GlobalShortcuts::Grab X11GlobalShortcuts::grab(
    std::uint32_t keyCode, std::uint32_t modifierMask, ShortcutIdentifier identifier)
{
    if (!XcbConnection::connection())
        return {unavailableStatus, std::nullopt};
    Registration registration {keyCode, modifierMask, identifier, StoredKeyCodes::xModifiersForMask(modifierMask)};
    const std::set<KeyGrab> wanted = wantedGrabs(registration, XKeyboardMapping::current());
    if (wanted.empty())
        return {noSuchKeyStatus, std::nullopt};
    const auto refused = grabKeys(wanted);
    if (!refused.empty()) {
        // Nothing stays grabbed, but what another registration holds as well.
        std::set<KeyGrab> granted = wanted;
        for (const auto& [grab, error] : refused)
            granted.erase(grab);
        ungrabKeys(without(granted, heldGrabs()));
        return {refused.begin()->second, std::nullopt};
    }
    registration.grabs = wanted;
    const Handle handle = m_nextHandle++;
    m_registrations.insert(handle, registration);
    return {grabbedStatus, handle};
}

void X11GlobalShortcuts::ungrab(Handle handle)
{
    const auto found = m_registrations.constFind(handle);
    if (found == m_registrations.constEnd())
        return;
    const std::set<KeyGrab> released = without(found->grabs, heldGrabs(handle));
    m_registrations.erase(found);
    ungrabKeys(released);
}

std::map<X11GlobalShortcuts::KeyGrab, std::uint8_t> X11GlobalShortcuts::grabKeys(const std::set<KeyGrab>& grabs)
{
    xcb_connection_t* x = XcbConnection::connection();
    const xcb_window_t root = XcbConnection::rootWindow();
    QList<xcb_void_cookie_t> cookies;
    for (const auto& [key, modifiers] : grabs) {
        // The keyboard freezes at the press until the handler has run (see `nativeEventFilter`).
        cookies.append(
            xcb_grab_key_checked(x, 0, root, modifiers, std::uint8_t(key), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC));
    }
    std::map<KeyGrab, std::uint8_t> refused;
    auto cookie = cookies.cbegin();
    for (const auto& grab : grabs) {
        if (xcb_generic_error_t* error = xcb_request_check(x, *cookie++)) {
            refused.emplace(grab, error->error_code);
            std::free(error);
        }
    }
    return refused;
}

void X11GlobalShortcuts::ungrabKeys(const std::set<KeyGrab>& grabs)
{
    xcb_connection_t* x = XcbConnection::connection();
    if (!x || grabs.empty())
        return;
    const xcb_window_t root = XcbConnection::rootWindow();
    for (const auto& [key, modifiers] : grabs)
        xcb_ungrab_key(x, std::uint8_t(key), root, modifiers);
    // Free for others (and for a new grab) by the time this returns.
    XcbConnection::sync();
}

std::set<X11GlobalShortcuts::KeyGrab> X11GlobalShortcuts::wantedGrabs(
    const Registration& registration, const XKeyboardMapping& mapping)
{
    const std::optional<StoredKeyCodes::KeySymbol> keysym
        = StoredKeyCodes::keySymbolForKeyCode(int(registration.keyCode));
    const std::optional<NativeKey> key = keysym ? mapping.keyFor(*keysym) : std::nullopt;
    // Key 0 would grab every key (AnyKey).
    if (!key || *key == 0 || *key > 255)
        return {};
    std::set<KeyGrab> grabs;
    for (std::uint16_t locks : lockVariants(mapping))
        grabs.emplace(*key, registration.modifiers | locks);
    return grabs;
}

std::set<X11GlobalShortcuts::KeyGrab> X11GlobalShortcuts::heldGrabs(std::optional<Handle> except) const
{
    std::set<KeyGrab> held;
    for (auto registration = m_registrations.cbegin(); registration != m_registrations.cend(); ++registration) {
        if (registration.key() != except)
            held.insert(registration->grabs.begin(), registration->grabs.end());
    }
    return held;
}

void X11GlobalShortcuts::followKeyboardMapping()
{
    const XKeyboardMapping mapping = XKeyboardMapping::current();
    QHash<Handle, std::set<KeyGrab>> wanted;
    std::set<KeyGrab> allWanted;
    for (auto registration = m_registrations.cbegin(); registration != m_registrations.cend(); ++registration) {
        const std::set<KeyGrab>& grabs = wanted[registration.key()] = wantedGrabs(*registration, mapping);
        allWanted.insert(grabs.begin(), grabs.end());
    }
    // Over all shortcuts at once: a grab one shortcut gives up and another takes stays in place.
    const std::set<KeyGrab> held = heldGrabs();
    std::set<KeyGrab> added = without(allWanted, held);
    const auto refused = grabKeys(added);

    std::set<KeyGrab> kept;
    for (auto registration = m_registrations.begin(); registration != m_registrations.end(); ++registration) {
        const std::set<KeyGrab>& grabs = wanted[registration.key()];
        // Another client holds the new key: nothing stays grabbed, as when a first grab is refused.
        if (std::ranges::any_of(grabs, [&](const KeyGrab& grab) { return refused.contains(grab); })) {
            registration->grabs.clear();
            continue;
        }
        registration->grabs = grabs;
        kept.insert(grabs.begin(), grabs.end());
    }
    std::set<KeyGrab> granted = std::move(added);
    for (const auto& [grab, error] : refused)
        granted.erase(grab);
    granted.merge(std::set<KeyGrab>(held));
    const std::set<KeyGrab> released = without(granted, kept);
    if (whileGrabsMoveForTests)
        whileGrabsMoveForTests();
    // Only once the new grabs are in: a press meanwhile comes here on the old key or the new one.
    ungrabKeys(released);
}

void X11GlobalShortcuts::noteRelease(NativeKey key, std::uint32_t time)
{
    if (key != m_lastPressedKey)
        return;
    m_held = false;
    m_releaseTime = time;
    watchReleases(false);
}

void X11GlobalShortcuts::watchReleases(bool on)
{
    xcb_connection_t* x = XcbConnection::connection();
    if (!x || m_inputOpcode == 0 || m_watchingReleases == on)
        return;
    m_watchingReleases = on;
    struct
    {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask {{XCB_INPUT_DEVICE_ALL_MASTER, 1}, on ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE) : 0u};
    xcb_input_xi_select_events(x, XcbConnection::rootWindow(), 1, &mask.head);
}

bool X11GlobalShortcuts::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event another client sent with SendEvent: never a key the user pressed.
    if (event->response_type & 0x80)
        return false;
    const std::uint8_t type = event->response_type & 0x7f;

    if (type == XCB_FOCUS_OUT || type == XCB_FOCUS_IN) {
        // While the shortcut's key is held, a grab that takes the keyboard from a window of ours
        // is a repeat's (or our hold's), over in a moment however late this program lets it go:
        // Qt would take the window for one the user left, and the palette would close.
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        if (focus->event == XcbConnection::rootWindow())
            return false;
        if (type == XCB_FOCUS_OUT && focus->mode == XCB_NOTIFY_MODE_GRAB && m_held) {
            m_grabFocusOutHidden = true;
            return true;
        }
        if (type == XCB_FOCUS_IN && focus->mode == XCB_NOTIFY_MODE_UNGRAB && m_grabFocusOutHidden) {
            m_grabFocusOutHidden = false;
            return true;
        }
        // Any other move of the keyboard Qt hears of as it is (those to the pointer Qt ignores).
        if (focus->detail != XCB_NOTIFY_DETAIL_POINTER)
            m_grabFocusOutHidden = false;
        return false;
    }
    if (XKeyboardMapping::announcesChange(*event, m_xkbFirstEvent)) {
        // A layout switch moves letters to other keys: each shortcut follows its letter. Most
        // notices (a switch to another input device) move none.
        if (!m_registrations.isEmpty())
            followKeyboardMapping();
        return false;
    }
    if (type == XCB_GE_GENERIC) {
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (m_inputOpcode == 0 || generic->extension != m_inputOpcode
            || generic->event_type != XCB_INPUT_RAW_KEY_RELEASE)
            return false;
        const auto* raw = reinterpret_cast<const xcb_input_raw_key_release_event_t*>(event);
        noteRelease(NativeKey(raw->detail), raw->time);
        // Asked for by us alone.
        return true;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    const bool onRoot = key->event == XcbConnection::rootWindow();
    // A release that reached a window of ours (the palette took the keyboard while the key was
    // down) ends the press as well as one on the root window.
    if (type == XCB_KEY_RELEASE)
        noteRelease(key->detail, key->time);
    if (!onRoot) {
        // The shortcut's key repeating into a window of ours (under our hold, or with its
        // modifiers let go a moment before it) is still the shortcut held: it types nothing there.
        if (type == XCB_KEY_PRESS && isRepeat(key->detail, key->time)) {
            m_held = true;
            m_pressTime = key->time;
            return true;
        }
        if (!m_ownKeyOnItsWay)
            QCoreApplication::instance()->installEventFilter(this);
        m_ownKeyOnItsWay = OwnKey {type, key->detail};
        return false;
    }

    const std::uint16_t modifiers = key->state & shortcutModifierBits;
    const Registration* match = nullptr;
    for (const Registration& registration : std::as_const(m_registrations)) {
        if (registration.key() == key->detail && registration.modifiers == modifiers)
            match = &registration;
    }
    if (type == XCB_KEY_RELEASE)
        return match != nullptr;
    if (!match) {
        thawKeyboard(key->time);
        return false;
    }
    const bool repeat = isRepeat(key->detail, key->time);
    m_lastPressedKey = key->detail;
    m_held = true;
    m_pressTime = key->time;
    if (repeat) {
        thawKeyboard(key->time);
        // Each repeat's press makes the shortcut's grab active again (the repeat's release ended
        // it), until the key is let go: the window with the keyboard would hear it taken away for
        // that long, and Qt takes a window of ours without the keyboard for more than a moment for
        // one the user left (the palette closes, and the next keys reach the app behind). Under
        // our hold the press came through the hold's grab, which stays.
        if (!m_keyboardHold || !m_keyboardHold->isHeld())
            releaseKeyboardGrab(key->time);
        return true;
    }
    // Asked for while the keyboard is still, so that no release can come before.
    watchReleases(true);
    m_lastPressTime = key->time;
    m_pressesToAnswer.append({match->identifier, key->time});
    // A key the user typed into a window of ours before the shortcut (the Escape that closes the
    // palette, before the shortcut that opens it again) reaches that window a moment after Qt
    // read it: through Qt's own queue, and with the accessibility bus on only once the bus has let
    // its keyboard listeners see it. The press is answered after it, as it was pressed after it.
    if (!m_ownKeyOnItsWay)
        answerPresses();
    else if (!m_answerLimit.isActive())
        m_answerLimit.start();
    return true;
}

bool X11GlobalShortcuts::isRepeat(NativeKey key, std::uint32_t time) const
{
    // Repeats follow each other within a fraction of a second; a press long after the last one
    // is new even if its release never reached us.
    return key == m_lastPressedKey
        && ((m_held && time - m_pressTime < repeatWindowMilliseconds) || (!m_held && time == m_releaseTime));
}

void X11GlobalShortcuts::answerPresses()
{
    m_answerLimit.stop();
    // A handler may run the event loop: presses that come meanwhile wait their turn.
    while (!m_pressesToAnswer.isEmpty()) {
        const PendingPress press = m_pressesToAnswer.takeFirst();
        emit pressed(press.identifier);
        // The press froze the keyboard: the keys typed after it waited in the server until the
        // handler had run, so that a handler that takes the whole keyboard (KeyboardHold) gets
        // them all.
        thawKeyboard(press.time);
    }
}

void X11GlobalShortcuts::stopWaitingForOwnKey()
{
    if (m_ownKeyOnItsWay) {
        m_ownKeyOnItsWay.reset();
        QCoreApplication::instance()->removeEventFilter(this);
    }
    answerPresses();
}

bool X11GlobalShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    // Qt hands a key on once every earlier key is there: to the widget with the focus, or to a
    // window without widgets; with the accessibility bus on, that window hears of it first, and
    // again, as an event of its own, once the bus has let its keyboard listeners see it.
    const bool isKey = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (!isKey || !m_ownKeyOnItsWay)
        return false;
    const bool handedOn = watched->isWidgetType()
        || (watched->isWindowType() && !watched->inherits("QWidgetWindow")
            && (!event->spontaneous() || !QAccessible::isActive()));
    if (!handedOn)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->nativeScanCode() != m_ownKeyOnItsWay->key
        || (event->type() == QEvent::KeyPress) != (m_ownKeyOnItsWay->type == XCB_KEY_PRESS))
        return false;
    m_ownKeyOnItsWay.reset();
    QCoreApplication::instance()->removeEventFilter(this);
    // Once that widget has had it.
    if (!m_pressesToAnswer.isEmpty())
        QMetaObject::invokeMethod(this, &X11GlobalShortcuts::answerPresses, Qt::QueuedConnection);
    return false;
}

} // namespace scrivlet
