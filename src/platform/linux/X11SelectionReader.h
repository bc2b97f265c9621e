#pragma once

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

#include <chrono>

namespace scrivlet {

// Reads another program's selection one format at a time, on an X connection of its own, the way
// the toolkits read it: one request, then the owner's answer, followed to its end when it comes
// piece by piece (INCR). Qt's reader first asks for the list of formats and then for the data;
// the text of a synthetic copy is read straight away, a round trip sooner.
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
            // The owner went away (its window is gone) before its answer was whole.
            OwnerGone,
            // The answer was still to come, or still coming, when the read's overall time was up.
            OutOfTime,
        };
        Status status = Status::Failed;
        QByteArray data;
        // The format the owner actually sent (owners may answer in a related one).
        xcb_atom_t type = XCB_ATOM_NONE;
        // The size of the data's units in bits: 8, 16 or 32 (a list of atoms is in 32).
        std::uint8_t unitBits = 0;
    };

    X11SelectionReader();
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    // Far above any selection a person makes: a larger answer is refused rather than held.
    static constexpr qsizetype largestAnswer = qsizetype(64) << 20;

    // `format` of `selection`. The owner has `limit` for its answer, and again for each piece of
    // an answer it sends piece by piece, but never past `deadline`. An answer larger than
    // `sizeLimit` is refused as soon as its size is known, before it is taken.
    Reply read(const char* selection, const char* format, std::chrono::milliseconds limit,
        qsizetype sizeLimit = largestAnswer,
        std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

    // The window that owns `selection` now; none when nobody does or there is no display.
    xcb_window_t owner(const char* selection);

    // How many times the clipboard (CLIPBOARD) has been given an owner, or lost one, as the
    // display server has told this connection up to now: a round trip, so that every change the
    // server made before the call is counted, however late the program hears of it otherwise.
    // Counted from the connection's start; only differences mean something.
    std::uint64_t clipboardOwnerChanges();

    // The reader's own connection (made here if need be), or none without a display.
    xcb_connection_t* connection() { return connect() ? m_connection : nullptr; }

    // The names of `atoms`, asked for together; an empty name for an atom the server lacks.
    QList<QByteArray> atomNames(const QList<xcb_atom_t>& atoms);

private:
    bool connect();
    // Counts `event` when it tells of a change of the clipboard's owner.
    void notice(const xcb_generic_event_t& event);
    // Waits for the next event that `matches`, dropping others (once noticed); null when the
    // time is up.
    template <typename Matches>
    xcb_generic_event_t* waitForEvent(Matches matches, std::chrono::steady_clock::time_point deadline);
    // Takes the property's whole value (deleting it) into `into`'s data, type and unit size,
    // unless it is larger than `sizeLimit` (then it is only deleted): Delivered, TooLarge, or
    // Failed when it is gone.
    Reply::Status takeProperty(xcb_atom_t property, qsizetype sizeLimit, Reply& into);
    // The rest of an answer that comes piece by piece into `property`, each piece within `limit`
    // and all of them by `deadline`.
    Reply readPieces(xcb_atom_t property, xcb_window_t owner, qsizetype announced, std::chrono::milliseconds limit,
        qsizetype sizeLimit, std::chrono::steady_clock::time_point deadline);
    // Why a wait for an answer that ended without one ended: past the read's `deadline`, or its
    // own limit.
    static Reply::Status timedOut(std::chrono::steady_clock::time_point deadline);
    // Whether `event` tells that `owner` is gone.
    static bool isDestruction(const xcb_generic_event_t& event, xcb_window_t owner);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    // The first event of the XFIXES extension on the connection; 0 without it.
    std::uint8_t m_xfixesEvents = 0;
    std::uint64_t m_clipboardOwnerChanges = 0;
    // Each read has a property of its own (a few, in turn), so that the late answer to an
    // abandoned read never passes for the answer to a later one.
    unsigned int m_reads = 0;
};

} // namespace scrivlet
