/*
 * Builds a Qt palette by giving the theme's paper, card, ink, muted, line and accent to Qt's roles
 * in the active, inactive and disabled groups. The colours are resolved once, before the loop, so
 * the result is a snapshot that callers have to build again when the theme changes.
 */
#include "ui/ThemedQPalette.h"

#include "ui/ThemePalette.h"

namespace scrivlet {

QPalette themedQPalette(const ThemePalette& palette)
{
    const QColor paper = palette.paper.resolved();
    const QColor card = palette.card.resolved();
    const QColor ink = palette.ink.resolved();
    const QColor muted = palette.muted.resolved();
    const QColor line = palette.line.resolved();
    const QColor accent = palette.accent.resolved();

    QPalette colors;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        // Disabled controls lose contrast through muted text; tooltip text below stays in ink in
        // all three groups.
        const QColor text = disabled ? muted : ink;
        colors.setColor(group, QPalette::Window, paper);
        colors.setColor(group, QPalette::WindowText, text);
        colors.setColor(group, QPalette::Base, card);
        colors.setColor(group, QPalette::AlternateBase, paper);
        colors.setColor(group, QPalette::Text, text);
        colors.setColor(group, QPalette::Button, card);
        colors.setColor(group, QPalette::ButtonText, text);
        colors.setColor(group, QPalette::BrightText, Qt::white);
        colors.setColor(group, QPalette::PlaceholderText, muted);
        colors.setColor(group, QPalette::ToolTipBase, card);
        colors.setColor(group, QPalette::ToolTipText, ink);
        colors.setColor(group, QPalette::Highlight, disabled ? muted : accent);
        colors.setColor(group, QPalette::HighlightedText, Qt::white);
        colors.setColor(group, QPalette::Link, accent);
        colors.setColor(group, QPalette::LinkVisited, accent);
        // The bevel shades Fusion draws frames, grooves and handles with.
        colors.setColor(group, QPalette::Light, card.lighter(115));
        colors.setColor(group, QPalette::Midlight, card);
        colors.setColor(group, QPalette::Mid, line);
        colors.setColor(group, QPalette::Dark, line.darker(130));
        colors.setColor(group, QPalette::Shadow, line.darker(170));
    }
    return colors;
}

} // namespace scrivlet
