#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace scrivlet {

// One format the clipboard offered, with its data.
struct ClipboardFormat
{
    QString mimeType;
    QByteArray data;

    bool operator==(const ClipboardFormat&) const = default;
};

// Everything the clipboard held at one moment: every format of the owner's, with its data, in the
// order the owner offered them. Empty when the clipboard was empty (no owner). The desktop
// clipboard holds one item, so one list of formats describes it.
struct ClipboardSnapshot
{
    QList<ClipboardFormat> formats;

    bool isEmpty() const { return formats.isEmpty(); }
    bool operator==(const ClipboardSnapshot&) const = default;
};

// Why the clipboard could not be taken aside whole: a format its owner offered could not be read.
enum class ClipboardReadFailure {
    // The owner gave no answer to a request in time.
    NoAnswer,
    // The owner quit, or another program took the clipboard, while it was read.
    OwnerGone,
    // A format, or all of them together, is larger than a snapshot holds.
    TooLarge,
    // The owner answered, but reading everything it offers took longer than a read may.
    TooSlow,
    // The owner answered in a form that is not what it was asked for (a list of formats that is
    // no list of formats).
    Malformed,
};

} // namespace scrivlet
