#pragma once

#include "core/AtomicFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace scrivlet {

// The program's desktop entry, which also makes it the handler of "scrivlet:" links: Exec= starts
// `executable` with the link (%u), MimeType= names x-scheme-handler/scrivlet.
QByteArray schemeHandlerEntry(const QString& executable);

// Writes that entry as <desktop-entry id>.desktop in `applicationsFolder` (default:
// $XDG_DATA_HOME/applications) unless it is there already with the same content, so links open
// this copy of the program. None when nothing needed writing or the write succeeded.
std::optional<FileWriteError> registerSchemeHandler(const QString& executable, QString applicationsFolder = {});

} // namespace scrivlet
