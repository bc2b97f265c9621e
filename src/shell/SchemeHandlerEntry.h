#pragma once

#include "core/AtomicFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace scrivlet {

class HandlerIndex;

// Where the desktop looks for application entries and for the user's chosen handlers.
struct DesktopEntryPlaces
{
    QString userApplications; // $XDG_DATA_HOME/applications, read before the others
    QStringList otherApplications; // the applications folder of each of $XDG_DATA_DIRS
    QString userConfig; // $XDG_CONFIG_HOME, whose mimeapps.list names the user's default handlers

    static DesktopEntryPlaces current();
};

// The entry this program writes for itself when no installed copy's entry is there: Exec= starts
// `executable` with the link (%u), MimeType= names x-scheme-handler/scrivlet, StartupWMClass= the
// class of our windows (so the desktop, and the Apps pane, know them as ours).
QByteArray schemeHandlerEntry(const QString& executable);

// `executable` as an Exec= line names it: the bare path when it holds only characters every opener
// takes as they are (xdg-open reads the line's first word and does not undo quotes), else quoted
// as the desktop entry format says.
QString execProgram(const QString& executable);

// Makes "scrivlet:" links reach this program. Where an installed copy's entry with our id lies in
// any applications folder (`make install`, the Debian package, an app folder: such an entry carries
// X-Scrivlet-Version), that entry is the handler: an entry of our own in the user's folder would
// hide it and is removed, and nothing is written. Otherwise the program writes its own entry
// (without X-Scrivlet-Version) into the user's folder, names it the default handler of
// x-scheme-handler/scrivlet in the user's mimeapps.list, and refreshes that folder's index when the
// entry changed or the index does not list it. A start through either entry hands the link to the
// running copy. None on success.
std::optional<FileWriteError> registerSchemeHandler(
    const QString& executable, const DesktopEntryPlaces& places, HandlerIndex& index);

// `mimeapps.list` text with `entryFileName` as the default of `mimeType` under [Default
// Applications]; every other line kept as it was.
QByteArray withDefaultHandler(const QByteArray& mimeappsList, const QString& mimeType, const QString& entryFileName);

} // namespace scrivlet
