#pragma once

#include "ui/SemanticColors.h"
#include "ui/ThemePalette.h"

#include <QColor>

// The colours views read afresh each time they draw, in the palette and look in force. Each is a
// function, so a ThemedLabel or a Tile can take it as its colour source.
namespace scrivlet::PaletteColors {

inline QColor ink()
{
    return ThemePalettes::current().ink.resolved();
}

inline QColor muted()
{
    return ThemePalettes::current().muted.resolved();
}

inline QColor accent()
{
    return ThemePalettes::current().accent.resolved();
}

inline QColor successText()
{
    return SemanticColors::successText.resolved();
}

inline QColor warningText()
{
    return SemanticColors::warningText.resolved();
}

} // namespace scrivlet::PaletteColors
