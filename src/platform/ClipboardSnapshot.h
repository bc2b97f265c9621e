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

// Everything the clipboard held at one moment: every format whose data could be read, in the
// order the owner offered them. Empty when the clipboard was empty (no owner) or nothing could
// be read. The desktop clipboard holds one item, so one list of formats describes it.
struct ClipboardSnapshot
{
    QList<ClipboardFormat> formats;

    bool isEmpty() const { return formats.isEmpty(); }
    bool operator==(const ClipboardSnapshot&) const = default;
};

} // namespace scrivlet
