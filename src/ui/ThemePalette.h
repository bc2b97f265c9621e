#pragma once

#include "ui/ThemeColor.h"

#include <QLinearGradient>
#include <QString>

#include <vector>

namespace scrivlet {

// One colour palette of the program. Every colour but `sky` of the fixed palettes has a dark and a
// light value; views read the palette in use (ThemePalettes::current()) each time they draw and
// never keep its colours.
struct ThemePalette
{
    QString id; // stored under "appearance.theme"
    QString name;
    QString detail;
    ThemeColor sky; // a light tint of the hue, the same in both looks (except in "system")
    ThemeColor deep; // a strong shade of the hue; no view draws it
    ThemeColor accent; // the tint of every themed window and panel, prominent buttons, marks
    ThemeColor ink; // primary text
    ThemeColor muted; // secondary text, captions, quiet symbols
    ThemeColor line; // hairlines: dividers, card strokes
    ThemeColor paper; // window background
    ThemeColor card; // cards, fields, inner panels, the floating panels' background
    ThemeColor footer; // footer bars
    ThemeColor insertionText; // inserted words of a diff
    ThemeColor insertionBackground;
    ThemeColor tintText; // text on tintBackground: accent pills, chips, badges
    ThemeColor tintBackground;
    ThemeColor heroTop; // top of the hero gradient
    ThemeColor heroBottom;

    bool operator==(const ThemePalette&) const = default;
};

namespace ThemePalettes {

const ThemePalette& sky(); // the default, and the fallback for an unknown id
const ThemePalette& ocean();
const ThemePalette& lavender();
const ThemePalette& rose();
const ThemePalette& sunset();
const ThemePalette& paper();
const ThemePalette& mint();
const ThemePalette& graphite();
// Follows the desktop's accent colour; its text and surface colours are graphite's.
const ThemePalette& system();

// The nine palettes in the order the Appearance pane offers them.
const std::vector<ThemePalette>& all();

// The first palette whose id equals `id` exactly (case and spaces count), else sky.
ThemePalette withID(const QString& id);
// The palette of the shared theme's id.
ThemePalette current();

// From the current palette's heroTop at the rectangle's top edge to its heroBottom at the bottom.
QLinearGradient heroGradient(const QRectF& rect);

} // namespace ThemePalettes
} // namespace scrivlet
