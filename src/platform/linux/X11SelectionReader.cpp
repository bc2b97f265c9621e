/*
 * Fetches what another program offers in an X selection, waiting with a time limit, on a
 * connection of its own, so events dropped during a wait are not taken from Qt's stream. Public
 * calls first pass through connect(), which opens the connection and its requestor window on
 * demand and again after an error. A read asks the owner to convert the selection into a property
 * of that window, waits for the answer, and takes it whole or, for an INCR answer, in pieces.
 * Loops that drain events hand what they do not want to notice(), so the count of clipboard owner
 * changes goes on during reads.
 */
#include "platform/linux/X11SelectionReader.h"

#include "platform/linux/XcbConnection.h"

#include <xcb/xfixes.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace scrivlet {
namespace {

// XCB replies and events come from malloc, so they must go back through free, not delete.
struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using ReplyPointer = std::unique_ptr<T, FreeReply>;

// The property on our window that owners write their answer into.
constexpr char answerProperty[] = "SCRIVLET_SELECTION";
// Reads take the names ending in _0 to _3 in turn, and the fifth read uses _0 again. An owner that
// answers one of the three reads before this one therefore writes to a different property.
constexpr unsigned int propertyCount = 4;

} // namespace

X11SelectionReader::X11SelectionReader() = default;

X11SelectionReader::~X11SelectionReader()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

// Returns true with a working connection and window. After a connection error both are made anew,
// as window ids and event selections end with their connection; the count of owner changes is
// kept.
bool X11SelectionReader::connect()
{
    if (m_connection && !xcb_connection_has_error(m_connection))
        return true;
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = xcb_connect(nullptr, nullptr);
    // xcb_connect does not return null on failure but an object in an error state, which still has
    // to be disconnected to be freed. The null set here makes the next call start afresh.
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    // Property changes are how a large answer arrives, piece by piece.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The window is never mapped: it serves as the address for answers, properties and owner
    // notices.
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    // The server tells the window of every change of the clipboard's owner, in order with
    // everything else it sends this connection (`clipboardOwnerChanges`).
    m_xfixesEvents = 0;
    if (const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        xfixes && xfixes->present) {
        // XFixes expects a client to state its version before it uses the extension. The reply
        // itself is not needed.
        std::free(xcb_xfixes_query_version_reply(
            m_connection, xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, 0), nullptr));
        m_xfixesEvents = xfixes->first_event;
        xcb_xfixes_select_selection_input(m_connection, m_window, XcbConnection::atom("CLIPBOARD"),
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    }
    xcb_flush(m_connection);
    return true;
}

// Counts the event if it reports a change of the clipboard's owner; the caller keeps ownership and
// frees it. Without XFixes the base is 0, and as the notify offset is 0 too, X errors (response
// type 0) would be counted but for the first test.
void X11SelectionReader::notice(const xcb_generic_event_t& event)
{
    if (m_xfixesEvents != 0 && (event.response_type & 0x7f) == m_xfixesEvents + XCB_XFIXES_SELECTION_NOTIFY)
        ++m_clipboardOwnerChanges;
}

// The focus request is a mere round trip that brings in the notices sent so far. Without a
// connection the last count is returned, so a caller comparing two counts sees no change.
std::uint64_t X11SelectionReader::clipboardOwnerChanges()
{
    if (!connect())
        return m_clipboardOwnerChanges;
    // Whatever the server sent before its reply is in the queue once the reply is here.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_connection)) {
        notice(*event);
        std::free(event);
    }
    return m_clipboardOwnerChanges;
}

QList<QByteArray> X11SelectionReader::atomNames(const QList<xcb_atom_t>& atoms)
{
    QList<QByteArray> names;
    if (!connect())
        return names;
    // All requests go out before the first reply is awaited, so many atoms cost about one round
    // trip. A failed lookup adds an empty name, which keeps names and atoms at the same positions.
    QList<xcb_get_atom_name_cookie_t> cookies;
    for (xcb_atom_t atom : atoms)
        cookies.append(xcb_get_atom_name(m_connection, atom));
    for (const xcb_get_atom_name_cookie_t& cookie : cookies) {
        ReplyPointer<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(m_connection, cookie, nullptr));
        names.append(reply ? QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()))
                           : QByteArray());
    }
    return names;
}

// None stands alike for a selection without owner, a failed request and no connection.
xcb_window_t X11SelectionReader::owner(const char* selection)
{
    if (!connect())
        return XCB_WINDOW_NONE;
    ReplyPointer<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, XcbConnection::atom(selection)), nullptr));
    return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

// Returns the first event that matches, which the caller must free, or null at the deadline or on
// a connection error. Events before it are counted by notice() and freed, so they cannot be waited
// for later.
template <typename Matches>
xcb_generic_event_t* X11SelectionReader::waitForEvent(Matches matches, std::chrono::steady_clock::time_point deadline)
{
    while (true) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if (matches(event))
                return event;
            notice(*event);
            std::free(event);
        }
        if (xcb_connection_has_error(m_connection))
            return nullptr;
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return nullptr;
        // The remaining time is cut to whole milliseconds, so one is added: with 7.6 ms left, poll
        // waits up to 8 ms and does not wake early to spin. The queue is emptied before this, as
        // poll sees the socket and not events XCB has already read.
        pollfd descriptor {xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&descriptor, 1, int(left.count()) + 1);
    }
}

// Reads the property into `into` and deletes it. A missing property has type None and fails, while
// an existing empty one is delivered with no data; readPieces depends on that difference to see
// the end.
X11SelectionReader::Reply::Status X11SelectionReader::takeProperty(
    xcb_atom_t property, qsizetype sizeLimit, Reply& into)
{
    into.data.clear();
    // In 32-bit units. A large value comes in several reads; the server deletes it with the read
    // that reaches its end, which is also what tells an owner sending piece by piece to go on.
    constexpr std::uint32_t chunk = 1 << 22;
    std::uint32_t offset = 0;
    while (true) {
        ReplyPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 1, m_window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, chunk), nullptr));
        if (!reply || reply->type == XCB_ATOM_NONE)
            return Reply::Status::Failed;
        const int length = xcb_get_property_value_length(reply.get());
        // The first read tells the whole size: a value larger than we take is not taken further.
        if (into.data.size() + length + qsizetype(reply->bytes_after) > sizeLimit) {
            into.data.clear();
            // A read that leaves bytes behind does not delete the property, so it is deleted here.
            xcb_delete_property(m_connection, m_window, property);
            xcb_flush(m_connection);
            return Reply::Status::TooLarge;
        }
        into.type = reply->type;
        into.unitBits = reply->format;
        into.data.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
        if (reply->bytes_after == 0)
            break;
        // Offsets count 32-bit units. A read with more to follow is a full chunk, so its length
        // divides by 4 evenly: 16777216 bytes move the offset by 4194304.
        offset += std::uint32_t(length) / 4;
    }
    return Reply::Status::Delivered;
}

// Tells why a wait ended without an event: OutOfTime once the overall deadline has passed, Failed
// when just the limit of that one wait ran out or the connection broke.
X11SelectionReader::Reply::Status X11SelectionReader::timedOut(std::chrono::steady_clock::time_point deadline)
{
    return std::chrono::steady_clock::now() >= deadline ? Reply::Status::OutOfTime : Reply::Status::Failed;
}

bool X11SelectionReader::isDestruction(const xcb_generic_event_t& event, xcb_window_t owner)
{
    return (event.response_type & 0x7f) == XCB_DESTROY_NOTIFY
        && reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == owner;
}

X11SelectionReader::Reply X11SelectionReader::read(const char* selection, const char* format,
    std::chrono::milliseconds limit, qsizetype sizeLimit, std::chrono::steady_clock::time_point deadline)
{
    if (!connect())
        return {};
    const xcb_atom_t selectionAtom = XcbConnection::atom(selection);
    const xcb_atom_t formatAtom = XcbConnection::atom(format);
    const QByteArray propertyName = answerProperty + ("_" + QByteArray::number(m_reads++ % propertyCount));
    const xcb_atom_t property = XcbConnection::atom(propertyName.constData());

    // Whatever a late owner left from an earlier read must not pass for this answer.
    while (xcb_generic_event_t* stale = xcb_poll_for_event(m_connection)) {
        notice(*stale);
        std::free(stale);
    }
    // The owner's window goes when the owner quits: that ends the wait at once.
    const xcb_window_t owner = this->owner(selection);
    if (owner != XCB_WINDOW_NONE) {
        const std::uint32_t watched = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, owner, XCB_CW_EVENT_MASK, &watched);
    }
    // Ends the watch on the owner's window on every way out of the read. An event mask belongs to
    // one client, so what others selected on that window is unaffected.
    struct StopWatching
    {
        xcb_connection_t* connection;
        xcb_window_t owner;
        ~StopWatching()
        {
            if (owner == XCB_WINDOW_NONE)
                return;
            const std::uint32_t none = 0;
            xcb_change_window_attributes(connection, owner, XCB_CW_EVENT_MASK, &none);
            xcb_flush(connection);
        }
    } stopWatching {m_connection, owner};
    xcb_delete_property(m_connection, m_window, property);
    xcb_convert_selection(m_connection, m_window, selectionAtom, formatAtom, property, XCB_CURRENT_TIME);
    xcb_flush(m_connection);

    // With no owner the server itself answers, naming no property, and the read ends as Refused.
    // The wait lasts until the limit or the deadline, whichever comes first.
    ReplyPointer<xcb_generic_event_t> event(waitForEvent(
        [&](const xcb_generic_event_t* candidate) {
            if (isDestruction(*candidate, owner))
                return true;
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(candidate);
            return (candidate->response_type & 0x7f) == XCB_SELECTION_NOTIFY && notify->requestor == m_window
                && notify->selection == selectionAtom && notify->target == formatAtom
                && (notify->property == property || notify->property == XCB_ATOM_NONE);
        },
        std::min(std::chrono::steady_clock::now() + limit, deadline)));
    if (!event)
        return {timedOut(deadline)};
    if (isDestruction(*event, owner))
        return {Reply::Status::OwnerGone};
    // A refusal names no property.
    if (reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())->property == XCB_ATOM_NONE)
        return {Reply::Status::Refused};
    Reply reply;
    // For an INCR answer, the deletion done by this read is the owner's signal to write the first
    // piece.
    if (const Reply::Status taken = takeProperty(property, sizeLimit, reply); taken != Reply::Status::Delivered)
        return {taken};
    if (reply.type != XcbConnection::atom("INCR")) {
        reply.status = Reply::Status::Delivered;
        return reply;
    }
    // A large answer: the owner writes it piece by piece, each after we deleted the last, and an
    // empty piece ends it. It announces at least how much it will send.
    std::uint32_t announced = 0;
    if (reply.data.size() >= qsizetype(sizeof announced))
        std::memcpy(&announced, reply.data.constData(), sizeof announced);
    if (qsizetype(announced) > sizeLimit)
        return {Reply::Status::TooLarge};
    return readPieces(property, owner, qsizetype(announced), limit, sizeLimit, deadline);
}

// Gathers the pieces until an empty one. The notice for the INCR property itself came before the
// selection's answer and was dropped in that wait, so the first new value seen here is a piece.
X11SelectionReader::Reply X11SelectionReader::readPieces(xcb_atom_t property, xcb_window_t owner, qsizetype announced,
    std::chrono::milliseconds limit, qsizetype sizeLimit, std::chrono::steady_clock::time_point deadline)
{
    Reply reply;
    reply.data.reserve(announced);
    while (true) {
        // The limit starts anew for each piece: with 500 ms, ten pieces 400 ms apart still arrive,
        // provided the deadline allows the 4 seconds.
        ReplyPointer<xcb_generic_event_t> event(waitForEvent(
            [&](const xcb_generic_event_t* candidate) {
                const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(candidate);
                return isDestruction(*candidate, owner)
                    || ((candidate->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && change->window == m_window
                        && change->atom == property && change->state == XCB_PROPERTY_NEW_VALUE);
            },
            std::min(std::chrono::steady_clock::now() + limit, deadline)));
        if (!event)
            return {timedOut(deadline)};
        if (isDestruction(*event, owner))
            return {Reply::Status::OwnerGone};
        Reply piece;
        // The announced size is a lower bound, so the limit is applied again to what has come:
        // with 1000 bytes allowed and 900 held, a piece of 150 ends the read as TooLarge, without
        // the data gathered.
        if (const Reply::Status taken = takeProperty(property, sizeLimit - reply.data.size(), piece);
            taken != Reply::Status::Delivered)
            return {taken};
        if (piece.data.isEmpty()) {
            reply.status = Reply::Status::Delivered;
            return reply;
        }
        reply.type = piece.type;
        reply.unitBits = piece.unitBits;
        reply.data.append(piece.data);
    }
}

} // namespace scrivlet
