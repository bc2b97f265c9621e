#pragma once

#include "platform/ClipboardSnapshot.h"

#include <QString>

namespace scrivlet {

// Why a selection could not be read, with the message the user sees.
struct CaptureError
{
    enum class Kind {
        NotTrusted, // the accessibility bus is off
        SecureField, // the focus is in a password field
        NothingSelected, // no selection, and the whole field could not or may not be taken
        // The selection is read by copying, but the user's clipboard could not be taken aside
        // whole: no copy was made, the clipboard is as it was.
        ClipboardUnreadable,
        // The selection is read by copying, but by the time the copy was due another window had
        // the keyboard: no copy was made, the clipboard is as it was.
        KeyboardElsewhere,
        // The selection is read by copying, but the user still held a modifier or the
        // shortcut's key when the wait for their release ended: no copy was made (it would have
        // gone out as another combination), the clipboard is as it was.
        KeysHeld,
    };

    Kind kind = Kind::NothingSelected;
    // ClipboardUnreadable only: why.
    ClipboardReadFailure clipboardFailure = ClipboardReadFailure::NoAnswer;

    static CaptureError notTrusted() { return {Kind::NotTrusted}; }
    static CaptureError secureField() { return {Kind::SecureField}; }
    static CaptureError nothingSelected() { return {Kind::NothingSelected}; }
    static CaptureError clipboardUnreadable(ClipboardReadFailure failure)
    {
        return {Kind::ClipboardUnreadable, failure};
    }
    static CaptureError keyboardElsewhere() { return {Kind::KeyboardElsewhere}; }
    static CaptureError keysHeld() { return {Kind::KeysHeld}; }

    // The text shown to the user in the refusal toast.
    QString message() const;

    bool operator==(const CaptureError&) const = default;
};

// The title of the toast that ends a fix which left the user's clipboard alone because it could
// not be taken aside whole, and why, for its detail.
QString clipboardUntouchedTitle();
QString clipboardUntouchedReason(ClipboardReadFailure failure);

} // namespace scrivlet
