/*
 * Builds a caption that is drawn in upper case but keeps the text's original spelling as its
 * accessible name, so screen readers are not handed the capitals.
 */
#include "ui/SectionLabel.h"
#include "ui/PaletteColors.h"

#include "ui/Fonts.h"
#include "ui/ThemePalette.h"

namespace scrivlet {

namespace {

QFont captionFont()
{
    QFont font = systemFont(10.5, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

} // namespace

SectionLabel::SectionLabel(const QString& text, QWidget* parent)
    : ThemedLabel(
        text.toUpper(), captionFont(), [] { return PaletteColors::muted(); }, parent)
{
    setContentsMargins(4, 8, 0, 0);
    setAccessibleName(text);
}

} // namespace scrivlet
