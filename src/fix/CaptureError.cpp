/*
 * Turns the reason a selection could not be read into the sentence shown to the user; a failed
 * clipboard read is worded by its own function, so message() and the toast about an untouched
 * clipboard can share one text.
 */
#include "fix/CaptureError.h"

namespace scrivlet {

QString CaptureError::message() const
{
    switch (kind) {
    case Kind::NotTrusted:
        return QStringLiteral("Scrivlet needs Accessibility access to read your selection.");
    case Kind::SecureField:
        return QStringLiteral("Password fields are always skipped.");
    case Kind::ClipboardUnreadable:
        // The failure is looked at for this kind alone: with TooLarge the user reads that the
        // clipboard holds more than can be put back.
        return clipboardUntouchedReason(clipboardFailure);
    case Kind::KeyboardElsewhere:
        return QStringLiteral("Another window took the keyboard before your text was copied.");
    case Kind::KeysHeld:
        return QStringLiteral(
            "A key was still held down when your text was to be copied. Let go of the keys and try again.");
    case Kind::NothingSelected:
        break;
    }
    // NothingSelected arrives here through its break, and so would a value outside the enum, so
    // every path returns a text.
    return QStringLiteral("Select some text first.");
}

QString clipboardUntouchedTitle()
{
    return QStringLiteral("Nothing was changed");
}

QString clipboardUntouchedReason(ClipboardReadFailure failure)
{
    switch (failure) {
    case ClipboardReadFailure::NoAnswer:
        return QStringLiteral("The app holding your clipboard didn’t answer in time.");
    case ClipboardReadFailure::OwnerGone:
        return QStringLiteral("The app holding your clipboard went away while it was read.");
    case ClipboardReadFailure::TooLarge:
        return QStringLiteral("Your clipboard holds more than Scrivlet can put back.");
    case ClipboardReadFailure::TooSlow:
        return QStringLiteral("The app holding your clipboard took too long to hand it over.");
    case ClipboardReadFailure::Malformed:
        return QStringLiteral("The app holding your clipboard answered in a way Scrivlet can’t read.");
    }
    // Reached only by a value outside the enum; the result is then a null string.
    return {};
}

} // namespace scrivlet
