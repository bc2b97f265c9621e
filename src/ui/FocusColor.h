#pragma once

#include "ui/ThemeColor.h"

#include <QColor>
#include <QList>

namespace scrivlet {

struct ThemePalette;

// WCAG relative luminance of an opaque colour, and the contrast ratio of two: (lighter + 0.05) /
// (darker + 0.05), from 1 (the same) to 21 (black on white).
double relativeLuminance(const QColor& color);
double contrastRatio(const QColor& first, const QColor& second);

// A focus mark has to stand out from what it is drawn on by this much.
inline constexpr double focusMarkContrast = 3.0;

// What the windows draw controls on, in a palette and look: the window's paper, cards, footer bars,
// and the paper shaded towards the ink as side columns and hovered rows are.
QList<QColor> focusGrounds(const ThemePalette& palette, Appearance appearance, const QColor& systemAccent);

// The colour of the ring, outline or underline that shows which control has the keyboard focus:
// the palette's accent where it stands out from every one of those grounds by at least 3:1,
// otherwise the accent moved towards the ink just far enough (a pale desktop accent in the light
// look, say).
QColor focusMarkColor(const ThemePalette& palette, Appearance appearance, const QColor& systemAccent);
// In the palette, look and accent in force.
QColor focusMarkColor();

} // namespace scrivlet
