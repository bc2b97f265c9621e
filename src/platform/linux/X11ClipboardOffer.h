#pragma once

#include "platform/ClipboardSnapshot.h"

#include <QList>
#include <QObject>
#include <QString>

#include <xcb/xcb.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace scrivlet {

// Puts data on the clipboard (the CLIPBOARD selection) from an X connection and a thread of its
// own. The thread answers a paste at once, whatever the main thread is doing, and each format is
// named once, up front: Qt's own clipboard looks the names of its formats up again for every
// request, and every format offered costs a pasting Qt app a round trip to name it, so the text
// the fix pipeline pastes is offered in few formats.
//
// Ownership is taken at the server's current time, which may be later than the time Qt stamps its
// own clipboard writes with: a Qt write right after an offer can be refused by the server (the
// caller checks `ownsOrNobodyDoes`).
class X11ClipboardOffer final : public QObject
{
    Q_OBJECT

public:
    explicit X11ClipboardOffer(QObject* parent = nullptr);
    ~X11ClipboardOffer() override;

    // Offers `text` as UTF8_STRING, "text/plain;charset=utf-8", TEXT and STRING (Latin-1), plus
    // `extraFormats` as they are. Fetches of the text asked for after `markPasteKey` are told by
    // `textFetched`.
    bool offerText(const QString& text, const QList<ClipboardFormat>& extraFormats);
    // Right before the key that asks for a paste of the offered text: from here on, a request
    // for the text is a paste when the server handed it to us after this mark, and it is not
    // stamped with a time before the mark. One asked before, on the owner change (a program that
    // reads every new owner's contents), is none, however late it is answered: such a program
    // stamps its request with the time of the change, which the mark is made to come after.
    void markPasteKey();
    // Offers every format of a snapshot: "text/plain" (UTF-8) in the text formats above, the
    // others under their own names. An empty list offers nothing: the clipboard is empty.
    bool offerFormats(const QList<ClipboardFormat>& formats);
    // Each offer has taken effect on the display server when it returns. It fails without a
    // display, or for data too large to send in one piece.

    // Leaves the clipboard without an owner, unless it has none already; whether it did.
    bool empty();
    // Whether the server names this offer as the clipboard's owner, or no owner, now (a round
    // trip): whether a write just made elsewhere has been refused.
    bool ownsOrNobodyDoes();
    // The window that owns the clipboard while an offer holds it.
    xcb_window_t window() const { return m_window; }

    // Requests from windows of `client` (a connection of this process) are our own reads, not a
    // paste: `textFetched` stays quiet for them.
    void ignoreRequestsFrom(xcb_connection_t* client);

signals:
    // The program with the keyboard focus fetched the offered text: a paste, not a clipboard
    // manager keeping a copy (emitted on the object's thread, after the data went out).
    void textFetched();

private:
    struct Offered;

    bool connect();
    xcb_window_t owner();
    std::shared_ptr<Offered> textFormats(const QString& text);
    // Changes a property of ours and waits, at most a second, until the serving thread is handed
    // the server's word of it, in order with the requests; whether it was. The change is stamped
    // with the server's time: when the offer took effect, or the paste mark.
    enum class TimeMark { Offer, PasteKey };
    bool markServerTime(TimeMark mark);
    // Whether a request for the text is a paste (`markPasteKey`); under `m_mutex`.
    bool isAskedAfterPasteMark(const xcb_selection_request_event_t& request) const;
    bool take(std::shared_ptr<Offered> offered, const QList<ClipboardFormat>& namedFormats);
    void serve();
    void answer(const xcb_selection_request_event_t& request);
    // Whether `window` belongs to the client whose window has the keyboard focus.
    bool isFocusedClient(xcb_window_t window);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    std::uint32_t m_maximumBytes = 0;
    std::thread m_thread;
    std::atomic<bool> m_stopping = false;

    std::mutex m_mutex;
    std::shared_ptr<const Offered> m_offered; // none once another owner took the clipboard
    // The resource id base and mask of each of our own clients: every window a client makes has
    // an id inside its range.
    QList<std::pair<std::uint32_t, std::uint32_t>> m_ownClients;
    // The time marks made (`markServerTime`) and handed to the serving thread, and which of them
    // are the offer's and the paste key's.
    std::condition_variable m_timeHandedOver;
    std::uint64_t m_marksMade = 0;
    std::uint64_t m_marksHandedOver = 0;
    std::uint64_t m_offerMark = 0;
    std::uint64_t m_pasteMark = 0;
    // When the latest offer of text took effect.
    std::optional<xcb_timestamp_t> m_offerTime;
    // The paste mark's time, once it reached the serving thread in a later millisecond than the
    // offer's: requests from then on are the paste's, unless stamped earlier.
    std::optional<xcb_timestamp_t> m_pasteFrom;
};

} // namespace scrivlet
