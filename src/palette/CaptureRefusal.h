#pragma once

#include <QString>

namespace scrivlet {

// Why the palette opened without a selection although the user made one (it could not, or may
// not, be read): what the palette's top line says in place of "Nothing selected", and its symbol.
struct CaptureRefusal
{
    QString symbol;
    QString reason;

    bool operator==(const CaptureRefusal&) const = default;
};

} // namespace scrivlet
