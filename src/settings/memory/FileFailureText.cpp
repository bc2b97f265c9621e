/*
 * Joins the two texts with a space when an error is set.
 */
#include "settings/memory/FileFailureText.h"

namespace scrivlet {

QString fileFailureText(const QString& what, const std::optional<FileWriteError>& error)
{
    return error ? what + u' ' + error->message : QString();
}

} // namespace scrivlet
