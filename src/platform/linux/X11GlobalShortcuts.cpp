#include "platform/linux/X11GlobalShortcuts.h"

#include "platform/StoredKeyCodes.h"
#include "platform/linux/XKeyboardMapping.h"
#include "platform/linux/XcbConnection.h"

#include <QCoreApplication>

#include <cstdlib>

namespace scrivlet {
namespace {

constexpr std::uint32_t numLockKeysym = 0xff7f;
constexpr std::uint32_t scrollLockKeysym = 0xff14;
constexpr std::uint16_t lockMask = XCB_MOD_MASK_LOCK;
constexpr std::uint32_t repeatWindowMilliseconds = 1000;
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

// Lets the keyboard go on when it goes out of scope. Harmless when it is not frozen (a keyboard
// grab taken meanwhile already let it go on).
class KeyboardThaw
{
public:
    explicit KeyboardThaw(xcb_timestamp_t time)
        : m_time(time)
    { }
    ~KeyboardThaw()
    {
        if (xcb_connection_t* x = XcbConnection::connection()) {
            xcb_allow_events(x, XCB_ALLOW_ASYNC_KEYBOARD, m_time);
            xcb_flush(x);
        }
    }
    KeyboardThaw(const KeyboardThaw&) = delete;
    KeyboardThaw& operator=(const KeyboardThaw&) = delete;

private:
    xcb_timestamp_t m_time;
};

} // namespace

X11GlobalShortcuts::X11GlobalShortcuts(QObject* parent)
    : GlobalShortcuts(parent)
    , m_xkbFirstEvent(XcbConnection::connection() ? XcbConnection::firstEventOf("XKEYBOARD") : 0)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11GlobalShortcuts::~X11GlobalShortcuts()
{
    for (const Registration& registration : std::as_const(m_registrations))
        ungrabKeys(registration);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

GlobalShortcuts::Grab X11GlobalShortcuts::grab(
    std::uint32_t keyCode, std::uint32_t modifierMask, ShortcutIdentifier identifier)
{
    if (!XcbConnection::connection())
        return {unavailableStatus, std::nullopt};
    Registration registration {keyCode, modifierMask, identifier};
    const std::int32_t status = grabKeys(registration);
    if (status != grabbedStatus)
        return {status, std::nullopt};
    const Handle handle = m_nextHandle++;
    m_registrations.insert(handle, registration);
    return {grabbedStatus, handle};
}

void X11GlobalShortcuts::ungrab(Handle handle)
{
    const auto found = m_registrations.constFind(handle);
    if (found == m_registrations.constEnd())
        return;
    ungrabKeys(*found);
    m_registrations.erase(found);
}

std::int32_t X11GlobalShortcuts::grabKeys(Registration& registration)
{
    xcb_connection_t* x = XcbConnection::connection();
    registration.key = 0;
    const std::optional<StoredKeyCodes::KeySymbol> keysym
        = StoredKeyCodes::keySymbolForKeyCode(int(registration.keyCode));
    const XKeyboardMapping mapping = XKeyboardMapping::current();
    const std::optional<NativeKey> key = keysym ? mapping.keyFor(*keysym) : std::nullopt;
    // Key 0 would grab every key (AnyKey).
    if (!key || *key == 0 || *key > 255)
        return noSuchKeyStatus;
    registration.modifiers = StoredKeyCodes::xModifiersForMask(registration.modifierMask);

    const xcb_window_t root = XcbConnection::rootWindow();
    QList<xcb_void_cookie_t> cookies;
    QList<std::uint16_t> grabbed;
    for (std::uint16_t locks : lockVariants(mapping)) {
        // The keyboard freezes at the press until the handler has run (see `nativeEventFilter`).
        cookies.append(xcb_grab_key_checked(
            x, 0, root, registration.modifiers | locks, std::uint8_t(*key), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC));
        grabbed.append(registration.modifiers | locks);
    }
    std::int32_t status = grabbedStatus;
    for (qsizetype index = 0; index < cookies.size(); ++index) {
        if (xcb_generic_error_t* error = xcb_request_check(x, cookies[index])) {
            if (status == grabbedStatus)
                status = error->error_code;
            std::free(error);
            grabbed[index] = 0xffff; // not ours to release
        }
    }
    if (status != grabbedStatus) {
        for (std::uint16_t modifiers : std::as_const(grabbed)) {
            if (modifiers != 0xffff)
                xcb_ungrab_key(x, std::uint8_t(*key), root, modifiers);
        }
        xcb_flush(x);
        return status;
    }
    registration.key = *key;
    return grabbedStatus;
}

void X11GlobalShortcuts::ungrabKeys(const Registration& registration)
{
    xcb_connection_t* x = XcbConnection::connection();
    if (!x || registration.key == 0)
        return;
    const xcb_window_t root = XcbConnection::rootWindow();
    for (std::uint16_t locks : lockVariants(XKeyboardMapping::current()))
        xcb_ungrab_key(x, std::uint8_t(registration.key), root, registration.modifiers | locks);
    // Free for others (and for a new grab) by the time this returns.
    XcbConnection::sync();
}

void X11GlobalShortcuts::regrabAll()
{
    // The old keys are released under the old lock variants as far as the new map still knows
    // them; ungrabbing what was never grabbed is harmless.
    for (Registration& registration : m_registrations) {
        ungrabKeys(registration);
        grabKeys(registration);
    }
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

    if (XKeyboardMapping::announcesChange(*event, m_xkbFirstEvent)) {
        // A layout switch moves letters to other keys: each shortcut follows its letter.
        if (!m_registrations.isEmpty())
            regrabAll();
        return false;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (key->event != XcbConnection::rootWindow())
        return false;

    const std::uint16_t modifiers = key->state & shortcutModifierBits;
    const Registration* match = nullptr;
    for (const Registration& registration : std::as_const(m_registrations)) {
        if (registration.key == key->detail && registration.modifiers == modifiers)
            match = &registration;
    }
    if (type == XCB_KEY_RELEASE) {
        if (key->detail == m_lastPressedKey) {
            m_held = false;
            m_releaseTime = key->time;
        }
        return match != nullptr;
    }
    // The press froze the keyboard: the keys typed after it wait in the server until the handler
    // has run, so that a handler that takes the whole keyboard (KeyboardHold) gets them all.
    const KeyboardThaw thaw(key->time);
    if (!match)
        return false;
    // Repeats follow each other within a fraction of a second; a press long after the last one
    // is new even if its release never reached us (another client's grab can take it).
    const bool sameKey = key->detail == m_lastPressedKey;
    const bool repeat = sameKey
        && ((m_held && key->time - m_pressTime < repeatWindowMilliseconds) || (!m_held && key->time == m_releaseTime));
    m_lastPressedKey = key->detail;
    m_held = true;
    m_pressTime = key->time;
    if (!repeat) {
        m_lastPressTime = key->time;
        emit pressed(match->identifier);
    }
    return true;
}

} // namespace scrivlet
