#pragma once

#include <QPalette>

namespace scrivlet {

struct ThemePalette;

// The whole Qt palette of a themed window, from a colour palette in the look in force: window and
// fields on the palette's paper and card, text in ink, placeholders and disabled text in muted,
// selections and links in accent. Every stock control (combo boxes, fields, scroll bars, menus)
// then follows the theme, dark or light.
QPalette themedQPalette(const ThemePalette& palette);

} // namespace scrivlet
