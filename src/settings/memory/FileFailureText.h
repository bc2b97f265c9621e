#pragma once

#include "core/AtomicFile.h"

#include <QString>

#include <optional>

namespace scrivlet {

// What a pane shows when a change could not be written to its file: `what` went wrong, then the
// system's words. Empty when nothing failed.
QString fileFailureText(const QString& what, const std::optional<FileWriteError>& error);

} // namespace scrivlet
