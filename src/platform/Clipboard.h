#pragma once

#include "core/Expected.h"
#include "platform/ClipboardSnapshot.h"
#include "platform/RunningApplication.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace scrivlet {

// The desktop clipboard (the CLIPBOARD selection on X11), as the fix pipeline uses it to copy and
// paste on the user's behalf and put the user's own contents back afterwards.
class Clipboard : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Every format of the current contents, or why not all of them could be read: a snapshot is
    // whole or it is none, so that putting it back never loses a format the user had.
    virtual Expected<ClipboardSnapshot, ClipboardReadFailure> snapshot() = 0;
    // Every write below has taken effect on the display server when it returns.

    // Clears the clipboard and, unless the snapshot is empty, offers its formats again.
    virtual void restore(const ClipboardSnapshot& snapshot) = 0;

    // The contents as plain text; none when there is no text format.
    virtual std::optional<QString> text() = 0;
    // Replaces the contents with plain text, unmarked: the user's to keep.
    virtual void setText(const QString& text) = 0;
    // Replaces the contents with text that only this program's paste should use: marked transient
    // and secret so clipboard managers leave it out of their history, and watched, so that
    // `transientTextFetched` tells when the app pasting it takes it.
    virtual void setTransientText(const QString& text) = 0;
    // Marks the moment right before the key that asks the app in front to paste that text: only
    // the fetches the app asks for after it are told by `transientTextFetched`, as the display
    // server orders the requests and as the app stamps them. A program that reads every new
    // clipboard owner's contents on its own asks as soon as the text is offered, however late
    // its request is answered: that is no paste. Until the mark no fetch is told.
    virtual void markPasteKey() = 0;
    virtual void clear() = 0;

    // The text `application` has selected, as it offers it to other programs (the primary
    // selection on X11), read within `limit`: none when nobody, or another program, holds a
    // selection, or it is no text; the failure when the application holds it but gave no whole
    // answer (a busy one). Apps give their selection up when it goes, most of them (Qt keeps
    // offering the last).
    virtual Expected<std::optional<QString>, ClipboardReadFailure> selectionOffered(
        const RunningApplication& application, std::chrono::milliseconds limit)
        = 0;

    // Grows by one with every change of the contents, by anyone, this program included. Equal
    // counts mean nobody wrote in between.
    virtual std::uint64_t changeCount() const = 0;
    // A count of the changes as the display server has made them up to now (a round trip on X11):
    // it shows a change at once, also one whose word this program has not handled yet, so that
    // `changeCount` and `changed` tell of it only later (a busy main thread). Compared with an
    // earlier value of its own, never with `changeCount`.
    virtual std::uint64_t serverChangeCount() = 0;

    // Whether another program holds the contents now: neither this program nor nobody (a round
    // trip on X11). A change told late (the display server's word of one of our own writes)
    // leaves this false.
    virtual bool isHeldElsewhere() = 0;
    // Whether `application` (one of its windows) holds the contents now (a round trip on X11).
    virtual bool isHeldBy(const RunningApplication& application) = 0;

signals:
    // After the contents changed (`changeCount` has grown).
    void changed();
    // The app with the keyboard focus fetched the text set by `setTransientText`, asked for after
    // `markPasteKey`: the paste target, not a clipboard manager that reads every new clipboard
    // (once per fetch, emitted after the data went out, never from within the transfer).
    void transientTextFetched();
};

} // namespace scrivlet
