#include "platform/linux/X11ClipboardOffer.h"

#include "platform/linux/XcbConnection.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace std::chrono_literals;

namespace scrivlet {

// What is on offer, read by the serving thread: each format's atom, type and bytes.
struct X11ClipboardOffer::Offered
{
    struct Format
    {
        xcb_atom_t target;
        xcb_atom_t type;
        QByteArray data;
        bool isFetchedText;
    };
    QList<Format> formats;
    QList<xcb_atom_t> targets; // the answer to TARGETS
};

namespace {

struct Atoms
{
    xcb_atom_t clipboard = XCB_ATOM_NONE;
    xcb_atom_t targets = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t text = XCB_ATOM_NONE;
    xcb_atom_t plainTextUtf8 = XCB_ATOM_NONE;
    xcb_atom_t serverTime = XCB_ATOM_NONE;
};
Atoms atoms;

// Whether X time `time` comes before `other` (the server's clock wraps after 49 days).
bool isBefore(xcb_timestamp_t time, xcb_timestamp_t other)
{
    return std::int32_t(time - other) < 0;
}

} // namespace

X11ClipboardOffer::X11ClipboardOffer(QObject* parent)
    : QObject(parent)
{ }

X11ClipboardOffer::~X11ClipboardOffer()
{
    if (!m_connection)
        return;
    if (m_thread.joinable()) {
        // Wakes the serving thread with a message to our own window.
        m_stopping = true;
        char event[32] {};
        auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        message->response_type = XCB_CLIENT_MESSAGE;
        message->format = 32;
        message->window = m_window;
        message->type = atoms.targets;
        xcb_send_event(m_connection, 0, m_window, XCB_EVENT_MASK_NO_EVENT, event);
        xcb_flush(m_connection);
        m_thread.join();
    }
    xcb_disconnect(m_connection);
}

bool X11ClipboardOffer::connect()
{
    if (m_connection)
        return !xcb_connection_has_error(m_connection);
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection))
        return false;
    // Looked up here, on the main thread; the serving thread only reads them.
    atoms = {XcbConnection::atom("CLIPBOARD"), XcbConnection::atom("TARGETS"), XcbConnection::atom("UTF8_STRING"),
        XcbConnection::atom("TEXT"), XcbConnection::atom("text/plain;charset=utf-8"),
        XcbConnection::atom("_SCRIVLET_SERVER_TIME")};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    // Changes of its properties tell the server's time (`markServerTime`).
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    // A property change request carries its header besides the data.
    m_maximumBytes = xcb_get_maximum_request_length(m_connection) * 4 - 64;
    m_thread = std::thread([this] { serve(); });
    return true;
}

std::shared_ptr<X11ClipboardOffer::Offered> X11ClipboardOffer::textFormats(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    auto offered = std::make_shared<Offered>();
    offered->formats = {
        {atoms.utf8String, atoms.utf8String, utf8, false},
        {atoms.plainTextUtf8, atoms.plainTextUtf8, utf8, false},
        // TEXT lets the owner choose the encoding.
        {atoms.text, atoms.utf8String, utf8, false},
        {XCB_ATOM_STRING, XCB_ATOM_STRING, text.toLatin1(), false},
    };
    return offered;
}

bool X11ClipboardOffer::offerText(const QString& text, const QList<ClipboardFormat>& extraFormats)
{
    if (!connect())
        return false;
    std::shared_ptr<Offered> offered = textFormats(text);
    for (Offered::Format& format : offered->formats)
        format.isFetchedText = true;
    {
        const std::lock_guard lock(m_mutex);
        m_offerMark = 0;
        m_offerTime.reset();
        m_pasteMark = 0;
        m_pasteFrom.reset();
    }
    if (!take(std::move(offered), extraFormats))
        return false;
    // No later than this, the programs that follow the clipboard's owner have heard of the new one.
    markServerTime(TimeMark::Offer);
    return true;
}

void X11ClipboardOffer::markPasteKey()
{
    if (!m_connection)
        return;
    // A program that reads a new owner's contents on its own stamps its request with the time of
    // the change at the latest, and a paste's request comes with the key's time or later: the
    // mark goes in a millisecond after the offer's, to tell the two apart. (Should the serving
    // thread not be handed a mark in time, no request counts: the paste is not confirmed.)
    for (int attempt = 0; attempt < 20 && markServerTime(TimeMark::PasteKey); ++attempt) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_pasteFrom)
                return;
        }
        std::this_thread::sleep_for(1ms);
    }
}

bool X11ClipboardOffer::markServerTime(TimeMark mark)
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t made = ++m_marksMade;
    (mark == TimeMark::Offer ? m_offerMark : m_pasteMark) = made;
    lock.unlock();
    // Appending nothing changes nothing but is stamped with the time.
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, atoms.serverTime, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(m_connection);
    lock.lock();
    return m_timeHandedOver.wait_for(lock, 1s, [this, made] { return m_marksHandedOver >= made; });
}

bool X11ClipboardOffer::isAskedAfterPasteMark(const xcb_selection_request_event_t& request) const
{
    // Requests stamped with no time are judged by their order alone.
    return m_pasteFrom && (request.time == XCB_CURRENT_TIME || !isBefore(request.time, *m_pasteFrom));
}

bool X11ClipboardOffer::offerFormats(const QList<ClipboardFormat>& formats)
{
    if (!connect())
        return false;
    std::shared_ptr<Offered> offered = std::make_shared<Offered>();
    QList<ClipboardFormat> named;
    for (const ClipboardFormat& format : formats) {
        if (format.mimeType == u"text/plain" && offered->formats.isEmpty())
            offered = textFormats(QString::fromUtf8(format.data));
        else if (format.mimeType != u"text/plain")
            named.append(format);
    }
    return take(std::move(offered), named);
}

bool X11ClipboardOffer::take(std::shared_ptr<Offered> offered, const QList<ClipboardFormat>& namedFormats)
{
    for (const ClipboardFormat& format : namedFormats) {
        if (const xcb_atom_t atom = XcbConnection::atom(format.mimeType.toUtf8().constData()); atom != XCB_ATOM_NONE)
            offered->formats.append({atom, atom, format.data, false});
    }
    offered->targets.append(atoms.targets);
    for (const Offered::Format& format : std::as_const(offered->formats)) {
        if (std::uint32_t(format.data.size()) > m_maximumBytes)
            return false;
        offered->targets.append(format.target);
    }

    {
        const std::lock_guard lock(m_mutex);
        m_offered = offered;
    }
    xcb_set_selection_owner(m_connection, m_window, atoms.clipboard, XCB_CURRENT_TIME);
    // The round trip makes the new owner known before the caller's next request on any connection
    // (a synthetic Ctrl+V that asks the target to paste, above all).
    if (owner() == m_window)
        return true;
    const std::lock_guard lock(m_mutex);
    m_offered.reset();
    return false;
}

bool X11ClipboardOffer::empty()
{
    if (!connect())
        return false;
    {
        const std::lock_guard lock(m_mutex);
        m_offered.reset();
    }
    if (owner() == XCB_WINDOW_NONE)
        return false;
    xcb_set_selection_owner(m_connection, XCB_WINDOW_NONE, atoms.clipboard, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return true;
}

xcb_window_t X11ClipboardOffer::owner()
{
    xcb_get_selection_owner_reply_t* reply
        = xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, atoms.clipboard), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return owner;
}

bool X11ClipboardOffer::ownsOrNobodyDoes()
{
    if (!connect())
        return false;
    const xcb_window_t current = owner();
    return current == m_window || current == XCB_WINDOW_NONE;
}

void X11ClipboardOffer::ignoreRequestsFrom(xcb_connection_t* client)
{
    if (!client)
        return;
    const xcb_setup_t* setup = xcb_get_setup(client);
    const std::lock_guard lock(m_mutex);
    m_ownClients.append({setup->resource_id_base, setup->resource_id_mask});
}

bool X11ClipboardOffer::isFocusedClient(xcb_window_t window)
{
    xcb_get_input_focus_reply_t* focus
        = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    const xcb_window_t focused = focus ? focus->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(focus);
    // No window, or the one under the pointer: nothing to tell a paste by.
    if (focused == XCB_WINDOW_NONE || focused == XCB_INPUT_FOCUS_POINTER_ROOT)
        return true;
    // Windows made by one client share the bits outside the resource id mask, whatever window of
    // its own (a hidden one, often) it reads the clipboard with.
    const std::uint32_t mask = xcb_get_setup(m_connection)->resource_id_mask;
    return (window & ~mask) == (focused & ~mask);
}

void X11ClipboardOffer::serve()
{
    while (xcb_generic_event_t* event = xcb_wait_for_event(m_connection)) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST) {
            answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
        } else if (type == XCB_SELECTION_CLEAR) {
            // Another program took the clipboard: its requests go there now.
            const std::lock_guard lock(m_mutex);
            m_offered.reset();
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto& change = *reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (change.window == m_window && change.atom == atoms.serverTime) {
                {
                    const std::lock_guard lock(m_mutex);
                    ++m_marksHandedOver;
                    if (m_marksHandedOver == m_offerMark)
                        m_offerTime = change.time;
                    if (m_marksHandedOver == m_pasteMark && (!m_offerTime || isBefore(*m_offerTime, change.time)))
                        m_pasteFrom = change.time;
                }
                m_timeHandedOver.notify_all();
            }
        }
        std::free(event);
        if (m_stopping)
            break;
    }
}

void X11ClipboardOffer::answer(const xcb_selection_request_event_t& request)
{
    std::shared_ptr<const Offered> offered;
    bool fromUs = false;
    bool paste = false;
    {
        const std::lock_guard lock(m_mutex);
        offered = m_offered;
        paste = isAskedAfterPasteMark(request);
        for (const auto& [base, mask] : std::as_const(m_ownClients))
            fromUs = fromUs || (request.requestor & ~mask) == base;
    }
    // Requests from clients older than the ICCCM name no property: the target is used.
    const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    bool answered = false;
    bool fetchedText = false;
    if (offered && request.selection == atoms.clipboard && request.owner == m_window) {
        if (request.target == atoms.targets) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                std::uint32_t(offered->targets.size()), offered->targets.constData());
            answered = true;
        }
        for (const Offered::Format& format : offered->formats) {
            if (answered || format.target != request.target)
                continue;
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, format.type, 8,
                std::uint32_t(format.data.size()), format.data.constData());
            answered = true;
            fetchedText = format.isFetchedText;
        }
    }
    char event[32] {};
    auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
    notify->response_type = XCB_SELECTION_NOTIFY;
    notify->time = request.time;
    notify->requestor = request.requestor;
    notify->selection = request.selection;
    notify->target = request.target;
    notify->property = answered ? property : xcb_atom_t(XCB_ATOM_NONE);
    xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, event);
    xcb_flush(m_connection);
    if (fetchedText && paste && !fromUs && isFocusedClient(request.requestor))
        QMetaObject::invokeMethod(
            this, [this] { emit textFetched(); }, Qt::QueuedConnection);
}

} // namespace scrivlet
