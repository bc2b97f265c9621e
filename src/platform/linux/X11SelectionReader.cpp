#include "platform/linux/X11SelectionReader.h"

#include "platform/linux/XcbConnection.h"

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace scrivlet {
namespace {

struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using ReplyPointer = std::unique_ptr<T, FreeReply>;

// The property on our window that owners write their answer into.
constexpr char answerProperty[] = "SCRIVLET_SELECTION";

} // namespace

X11SelectionReader::X11SelectionReader() = default;

X11SelectionReader::~X11SelectionReader()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool X11SelectionReader::connect()
{
    if (m_connection && !xcb_connection_has_error(m_connection))
        return true;
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    // Property changes are how a large answer arrives, piece by piece.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_flush(m_connection);
    return true;
}

QList<QByteArray> X11SelectionReader::atomNames(const QList<xcb_atom_t>& atoms)
{
    QList<QByteArray> names;
    if (!connect())
        return names;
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

xcb_window_t X11SelectionReader::owner(const char* selection)
{
    if (!connect())
        return XCB_WINDOW_NONE;
    ReplyPointer<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, XcbConnection::atom(selection)), nullptr));
    return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

template <typename Matches>
xcb_generic_event_t* X11SelectionReader::waitForEvent(Matches matches, std::chrono::steady_clock::time_point deadline)
{
    while (true) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if (matches(event))
                return event;
            std::free(event);
        }
        if (xcb_connection_has_error(m_connection))
            return nullptr;
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return nullptr;
        pollfd descriptor {xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&descriptor, 1, int(left.count()) + 1);
    }
}

bool X11SelectionReader::takeProperty(xcb_atom_t property, QByteArray& data, xcb_atom_t& type)
{
    data.clear();
    // In 32-bit units. A large value comes in several reads; the server deletes it with the read
    // that reaches its end, which is also what tells an owner sending piece by piece to go on.
    constexpr std::uint32_t chunk = 1 << 22;
    std::uint32_t offset = 0;
    while (true) {
        ReplyPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 1, m_window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, chunk), nullptr));
        if (!reply || reply->type == XCB_ATOM_NONE)
            return false;
        type = reply->type;
        const int length = xcb_get_property_value_length(reply.get());
        data.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
        if (reply->bytes_after == 0)
            break;
        offset += std::uint32_t(length) / 4;
    }
    return true;
}

X11SelectionReader::Reply X11SelectionReader::read(
    const char* selection, const char* format, std::chrono::milliseconds limit, qsizetype sizeLimit)
{
    return readAll(selection, {QByteArray(format)}, limit, sizeLimit).constFirst();
}

QList<X11SelectionReader::Reply> X11SelectionReader::readAll(
    const char* selection, const QList<QByteArray>& formats, std::chrono::milliseconds limit, qsizetype sizeLimit)
{
    QList<Reply> replies(formats.size());
    if (formats.isEmpty() || !connect())
        return replies;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const xcb_atom_t selectionAtom = XcbConnection::atom(selection);
    const xcb_atom_t incremental = XcbConnection::atom("INCR");

    // Every format is asked for at once, each answered into a property of its own.
    struct Transfer
    {
        xcb_atom_t format = XCB_ATOM_NONE;
        xcb_atom_t property = XCB_ATOM_NONE;
        bool answered = false;
        bool incremental = false;
        bool done = false;
        QByteArray whole;
    };
    QList<Transfer> transfers;
    // Whatever a late owner left from an earlier read must not pass for these answers.
    while (xcb_generic_event_t* stale = xcb_poll_for_event(m_connection))
        std::free(stale);
    for (qsizetype index = 0; index < formats.size(); ++index) {
        const QByteArray property = answerProperty + (index == 0 ? QByteArray() : "_" + QByteArray::number(index));
        Transfer transfer {XcbConnection::atom(formats[index].constData()), XcbConnection::atom(property.constData())};
        xcb_delete_property(m_connection, m_window, transfer.property);
        xcb_convert_selection(
            m_connection, m_window, selectionAtom, transfer.format, transfer.property, XCB_CURRENT_TIME);
        transfers.append(transfer);
    }
    xcb_flush(m_connection);

    qsizetype open = transfers.size();
    const auto finish
        = [&](qsizetype index, Reply::Status status, const QByteArray& data = {}, xcb_atom_t type = XCB_ATOM_NONE) {
              transfers[index].done = true;
              replies[index] = Reply {status, data, type};
              --open;
          };
    const auto transferOf = [&](auto matches) -> qsizetype {
        for (qsizetype index = 0; index < transfers.size(); ++index) {
            if (!transfers[index].done && matches(transfers[index]))
                return index;
        }
        return -1;
    };
    while (open > 0) {
        ReplyPointer<xcb_generic_event_t> event(waitForEvent(
            [&](const xcb_generic_event_t* candidate) {
                const std::uint8_t type = candidate->response_type & 0x7f;
                if (type == XCB_SELECTION_NOTIFY) {
                    const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(candidate);
                    return notify->requestor == m_window && notify->selection == selectionAtom;
                }
                const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(candidate);
                return type == XCB_PROPERTY_NOTIFY && change->window == m_window
                    && change->state == XCB_PROPERTY_NEW_VALUE;
            },
            deadline));
        if (!event)
            break; // the time is up: what has not come is lost
        QByteArray data;
        xcb_atom_t type = XCB_ATOM_NONE;
        if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
            // An answer names its property; a refusal names none, only the format asked for.
            const qsizetype index = transferOf([notify](const Transfer& transfer) {
                return !transfer.answered
                    && (notify->property == XCB_ATOM_NONE ? transfer.format == notify->target
                                                          : transfer.property == notify->property);
            });
            if (index < 0)
                continue;
            transfers[index].answered = true;
            if (notify->property == XCB_ATOM_NONE) {
                finish(index, Reply::Status::Refused);
            } else if (!takeProperty(transfers[index].property, data, type)) {
                finish(index, Reply::Status::Failed);
            } else if (type != incremental) {
                finish(index, Reply::Status::Delivered, data, type);
            } else {
                // A large answer: the owner writes it piece by piece, each after we deleted the
                // last, and an empty piece ends it. It announces at least how much it will send.
                std::uint32_t announced = 0;
                if (data.size() >= qsizetype(sizeof announced))
                    std::memcpy(&announced, data.constData(), sizeof announced);
                if (qsizetype(announced) > sizeLimit)
                    finish(index, Reply::Status::TooLarge);
                else
                    transfers[index].incremental = true;
            }
            continue;
        }
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        const qsizetype index = transferOf(
            [change](const Transfer& transfer) { return transfer.incremental && transfer.property == change->atom; });
        if (index < 0)
            continue;
        Transfer& transfer = transfers[index];
        if (!takeProperty(transfer.property, data, type))
            finish(index, Reply::Status::Failed);
        else if (data.isEmpty())
            finish(index, Reply::Status::Delivered, transfer.whole, type);
        else if (transfer.whole.size() + data.size() > sizeLimit)
            finish(index, Reply::Status::TooLarge);
        else
            transfer.whole.append(data);
    }
    return replies;
}

} // namespace scrivlet
