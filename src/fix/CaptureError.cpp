#include "fix/CaptureError.h"

namespace scrivlet {

QString CaptureError::message() const
{
    switch (kind) {
    case Kind::NotTrusted:
        return QStringLiteral("Scrivlet needs Accessibility access to read your selection.");
    case Kind::SecureField:
        return QStringLiteral("Password fields are always skipped.");
    case Kind::NothingSelected:
        break;
    }
    return QStringLiteral("Select some text first.");
}

} // namespace scrivlet
