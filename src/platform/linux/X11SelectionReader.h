#pragma once

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

#include <chrono>

namespace scrivlet {

// Reads another program's selection in one format, on an X connection of its own: one request
// to the owner, where Qt's reader first asks for the list of formats and then for the data. The
// text of a synthetic copy is read this way, a round trip sooner.
//
// Blocks until the owner answers, within a time limit. Never for a selection this process owns:
// the answer would have to come from this very thread.
class X11SelectionReader
{
public:
    struct Reply
    {
        enum class Status {
            Delivered,
            // The owner does not offer the format, or nobody owns the selection.
            Refused,
            // No answer in time, or no display.
            Failed,
            // The answer is larger than the reader takes; nothing of it is kept.
            TooLarge,
        };
        Status status = Status::Failed;
        QByteArray data;
        // The format the owner actually sent (owners may answer in a related one).
        xcb_atom_t type = XCB_ATOM_NONE;
    };

    X11SelectionReader();
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    // Far above any selection a person makes: a larger answer is refused rather than held.
    static constexpr qsizetype largestAnswer = qsizetype(64) << 20;

    Reply read(const char* selection, const char* format, std::chrono::milliseconds limit,
        qsizetype sizeLimit = largestAnswer);
    // Several formats, asked for together and answered as the owner goes, all within `limit`: a
    // format not given by then fails, the others are kept. One reply per format, in order.
    QList<Reply> readAll(const char* selection, const QList<QByteArray>& formats, std::chrono::milliseconds limit,
        qsizetype sizeLimit = largestAnswer);

    // The window that owns `selection` now; none when nobody does or there is no display.
    xcb_window_t owner(const char* selection);

    // The reader's own connection (made here if need be), or none without a display.
    xcb_connection_t* connection() { return connect() ? m_connection : nullptr; }

    // The names of `atoms`, asked for together; an empty name for an atom the server lacks.
    QList<QByteArray> atomNames(const QList<xcb_atom_t>& atoms);

private:
    bool connect();
    // Waits for the next event that `matches`, dropping others; null when the time is up.
    template <typename Matches>
    xcb_generic_event_t* waitForEvent(Matches matches, std::chrono::steady_clock::time_point deadline);
    // Takes the property's whole value (deleting it); false when it is gone.
    bool takeProperty(xcb_atom_t property, QByteArray& data, xcb_atom_t& type);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_WINDOW_NONE;
};

} // namespace scrivlet
