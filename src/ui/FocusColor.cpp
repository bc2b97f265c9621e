/*
 * Picks the colour of focus marks by measured contrast. The full focusMarkColor() resolves accent
 * and ink for a look, gathers the grounds and tries mixes of the two until one reaches
 * focusMarkContrast on every ground. The overload without arguments reads the current palette and
 * theme at each call, so a kept result does not follow a theme change.
 */
#include "ui/FocusColor.h"

#include "ui/Theme.h"
#include "ui/ThemeColor.h"
#include "ui/ThemePalette.h"

#include <algorithm>
#include <cmath>

namespace scrivlet {

namespace {

// How far side columns and hovered rows shade the paper towards the ink, at most.
constexpr double deepestShade = 0.07;
// The accent moves towards the ink in steps this small.
constexpr int steps = 40;

// Turns an sRGB channel from 0 to 1 into linear light, which the luminance weights need.
double linear(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& first, const QColor& second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // Sorted, so the order of the arguments does not matter; the 0.05 keeps the divisor above zero
    // for black.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QList<QColor> focusGrounds(const ThemePalette& palette, Appearance appearance, const QColor& systemAccent)
{
    const QColor paper = palette.paper.resolved(appearance, systemAccent);
    return {paper, palette.card.resolved(appearance, systemAccent), palette.footer.resolved(appearance, systemAccent),
        mixed(paper, palette.ink.resolved(appearance, systemAccent), deepestShade)};
}

QColor focusMarkColor(const ThemePalette& palette, Appearance appearance, const QColor& systemAccent)
{
    const QColor accent = palette.accent.resolved(appearance, systemAccent);
    const QColor ink = palette.ink.resolved(appearance, systemAccent);
    const QList<QColor> grounds = focusGrounds(palette, appearance, systemAccent);
    const auto standsOut = [&grounds](const QColor& mark) {
        return std::all_of(grounds.cbegin(), grounds.cend(),
            [&mark](const QColor& ground) { return contrastRatio(mark, ground) >= focusMarkContrast; });
    };
    // Step 0 tries the accent unchanged, and each further one adds 1/40 of ink, up to 39/40.
    for (int step = 0; step < steps; ++step) {
        const QColor mark = mixed(accent, ink, double(step) / steps);
        if (standsOut(mark))
            return mark;
    }
    // The last resort, returned without a contrast test.
    return ink;
}

QColor focusMarkColor()
{
    const Theme& theme = Theme::shared();
    return focusMarkColor(ThemePalettes::current(), theme.appearance(), theme.systemAccent());
}

} // namespace scrivlet
