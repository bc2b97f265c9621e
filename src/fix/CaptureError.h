#pragma once

#include <QString>

namespace scrivlet {

// Why a selection could not be read, with the message the user sees.
struct CaptureError
{
    enum class Kind {
        NotTrusted, // the accessibility bus is off
        SecureField, // the focus is in a password field
        NothingSelected, // no selection, and the whole field could not or may not be taken
    };

    Kind kind = Kind::NothingSelected;

    static CaptureError notTrusted() { return {Kind::NotTrusted}; }
    static CaptureError secureField() { return {Kind::SecureField}; }
    static CaptureError nothingSelected() { return {Kind::NothingSelected}; }

    // The text shown to the user in the refusal toast.
    QString message() const;

    bool operator==(const CaptureError&) const = default;
};

} // namespace scrivlet
