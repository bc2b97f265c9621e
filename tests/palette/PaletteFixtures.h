#pragma once

#include "model/WritingAction.h"

namespace scrivlet {

// A plain enabled action with this id and name, for the palette's tests.
inline WritingAction paletteAction(const QString& id, const QString& name)
{
    WritingAction made;
    made.id = id;
    made.name = name;
    made.symbol = QStringLiteral("wand.and.stars");
    made.colorHex = QStringLiteral("47AED8");
    return made;
}

} // namespace scrivlet
