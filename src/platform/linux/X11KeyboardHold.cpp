#include "platform/linux/X11KeyboardHold.h"

#include "platform/linux/XKeyboardMapping.h"
#include "platform/linux/XcbConnection.h"

#include <QCoreApplication>

#include <cstdlib>

namespace scrivlet {
namespace {

// The keys that edit or move rather than type, as Qt names them.
struct NamedKey
{
    std::uint32_t keysym;
    int key;
};
constexpr NamedKey namedKeys[] = {
    {0xff08, Qt::Key_Backspace},
    {0xff09, Qt::Key_Tab},
    {0xfe20, Qt::Key_Backtab},
    {0xff0d, Qt::Key_Return},
    {0xff8d, Qt::Key_Enter},
    {0xff1b, Qt::Key_Escape},
    {0xffff, Qt::Key_Delete},
    {0xff50, Qt::Key_Home},
    {0xff57, Qt::Key_End},
    {0xff51, Qt::Key_Left},
    {0xff52, Qt::Key_Up},
    {0xff53, Qt::Key_Right},
    {0xff54, Qt::Key_Down},
};

// The character a keysym types: Latin-1 keysyms are their own code points, Unicode ones carry
// theirs above 0x1000000. None for the others.
char32_t characterOf(std::uint32_t keysym)
{
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return char32_t(keysym);
    if (keysym >= 0x1000100 && keysym <= 0x110ffff)
        return char32_t(keysym - 0x1000000);
    return 0;
}

std::optional<HeldKey> heldKeyOf(const xcb_key_press_event_t& event)
{
    const bool shift = event.state & XCB_MOD_MASK_SHIFT;
    const bool capsLock = event.state & XCB_MOD_MASK_LOCK;
    const std::uint32_t keysym = XKeyboardMapping::cached().keysymOf(event.detail, shift);
    HeldKey held;
    if (shift)
        held.modifiers |= Qt::ShiftModifier;
    if (event.state & XCB_MOD_MASK_CONTROL)
        held.modifiers |= Qt::ControlModifier;
    if (event.state & XCB_MOD_MASK_1)
        held.modifiers |= Qt::AltModifier;
    if (event.state & XCB_MOD_MASK_4)
        held.modifiers |= Qt::MetaModifier;
    for (const NamedKey& named : namedKeys) {
        if (named.keysym == keysym) {
            held.key = named.key;
            return held;
        }
    }
    const char32_t character = characterOf(keysym);
    if (character == 0)
        return std::nullopt;
    QString text = QString::fromUcs4(&character, 1);
    if (capsLock != shift)
        text = text.toUpper();
    held.key = QChar::isLetter(character) ? int(QChar::toUpper(character)) : int(character);
    if (!(held.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        held.text = text;
    return held;
}

} // namespace

X11KeyboardHold::X11KeyboardHold(QObject* parent)
    : KeyboardHold(parent)
{
    m_limit.setSingleShot(true);
    m_limit.setInterval(limit);
    connect(&m_limit, &QTimer::timeout, this, &X11KeyboardHold::release);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11KeyboardHold::~X11KeyboardHold()
{
    release();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11KeyboardHold::grab()
{
    xcb_connection_t* x = XcbConnection::connection();
    if (!x)
        return false;
    // Owner events: a key for one of our windows goes to it; any other comes to the root window.
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(x,
        xcb_grab_keyboard(
            x, 1, XcbConnection::rootWindow(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return grabbed;
}

void X11KeyboardHold::ungrab()
{
    if (xcb_connection_t* x = XcbConnection::connection()) {
        m_keepKeysUntil = xcb_ungrab_keyboard(x, XCB_CURRENT_TIME).sequence;
        xcb_flush(x);
    }
}

bool X11KeyboardHold::sentBefore(std::optional<unsigned int>& request, const xcb_generic_event_t& event)
{
    // A keymap notice carries no request number.
    if (!request || (event.response_type & 0x7f) == XCB_KEYMAP_NOTIFY)
        return false;
    // An event carries the number of the last request the server had handled when it sent the
    // event, in 16 bits: one sent before the request carries an earlier number. Once one carries
    // the request's own or a later one, every event after it does.
    const auto distance = std::int16_t(std::uint16_t(event.sequence - std::uint16_t(*request)));
    if (distance >= 0) {
        request.reset();
        return false;
    }
    return true;
}

void X11KeyboardHold::dropKeysSoFar()
{
    m_keys.clear();
    // Those still on their way from the server too.
    if (m_keepKeysUntil)
        m_dropKeysUntil = std::exchange(m_keepKeysUntil, std::nullopt);
}

bool X11KeyboardHold::hold()
{
    if (!m_held) {
        dropKeysSoFar();
        m_lastPress.reset();
    }
    return holdOn();
}

bool X11KeyboardHold::holdOn()
{
    if (m_held) {
        m_limit.start();
        return true;
    }
    if (!grab())
        return false;
    m_held = true;
    m_limit.start();
    return true;
}

void X11KeyboardHold::release()
{
    if (!m_held)
        return;
    m_held = false;
    m_limit.stop();
    ungrab();
}

void X11KeyboardHold::discard()
{
    release();
    dropKeysSoFar();
}

void X11KeyboardHold::suspend()
{
    // Requests on one connection are handled in order: the strokes posted next go to the app.
    // Holding the server meanwhile keeps every other client's requests, its synthetic keys among
    // them (remote desktops, on-screen keyboards, xdotool), until the keyboard is held again: none
    // of them lands in between.
    XcbConnection::grabServer();
    ungrab();
}

void X11KeyboardHold::resume()
{
    const bool grabbed = grab();
    XcbConnection::ungrabServer();
    if (!grabbed)
        release();
}

QList<HeldKey> X11KeyboardHold::takeHeldKeys()
{
    return std::exchange(m_keys, {});
}

bool X11KeyboardHold::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if ((!m_held && m_keys.isEmpty() && !m_keepKeysUntil && !m_dropKeysUntil) || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    // Keys typed while the keyboard was held still come to the root window, even when they are
    // read after the hold ended.
    const bool late = sentBefore(m_keepKeysUntil, *event);
    const bool dropped = sentBefore(m_dropKeysUntil, *event);
    const bool underHold = (m_held || late) && !dropped;
    // Also when the hold ran out with keys still kept (a slow capture): they are still owed.
    if (type == XCB_FOCUS_IN) {
        // Qt takes a window for active as soon as it asks the window manager for that, and one
        // reopened before Qt let it go hears of no activation at all: only the server's word
        // tells when our window has the keyboard.
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        if (focus->detail <= XCB_NOTIFY_DETAIL_NONLINEAR_VIRTUAL && focus->event != XcbConnection::rootWindow())
            emit ownWindowFocused(WId(focus->event));
        return false;
    }
    if (!underHold || (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) || (event->response_type & 0x80))
        return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // Keys for our own windows come to them; only those meant for others come to the root.
    if (key->event != XcbConnection::rootWindow())
        return false;
    if (type == XCB_KEY_RELEASE) {
        m_lastPress.reset();
        return false;
    }
    // A key typed while the shortcut's press held the keyboard still can reach us twice as the
    // keyboard goes on: the same press again, with no release between, is the same key.
    const PressIdentity identity {key->detail, key->time, key->sequence};
    if (m_lastPress == identity)
        return false;
    m_lastPress = identity;
    if (const std::optional<HeldKey> held = heldKeyOf(*key)) {
        m_keys.append(*held);
        emit keyHeld();
    }
    return false;
}

} // namespace scrivlet
