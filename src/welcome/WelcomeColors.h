#pragma once

#include "ui/SemanticColors.h"
#include "ui/ThemePalette.h"

#include <QColor>

// The colours the guide, the support form and About read afresh each time they draw.
namespace scrivlet::WelcomeColors {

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

} // namespace scrivlet::WelcomeColors
