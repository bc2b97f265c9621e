/*
 * Builds a row of a painted shield and a themed label, and gives the whole widget the sentence as
 * its accessible name. The label and that name take the wording from one function, so they cannot
 * differ.
 */
#include "ui/NeverOurServersNote.h"

#include "ui/AccessibilityHidden.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/SemanticColors.h"
#include "ui/SymbolImage.h"
#include "ui/ThemedLabel.h"
#include "ui/Tiles.h"

#include <QHBoxLayout>

namespace scrivlet {

NeverOurServersNote::NeverOurServersNote(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto* shield = new Tile(13, [](QPainter& painter, const QRectF& rect) {
        SymbolImage::paint(painter, rect, QStringLiteral("checkmark.shield"), PaletteColors::successText());
    });
    hideFromAccessibility(shield);
    auto* label = new ThemedLabel(text(), systemFont(11.5), [] { return PaletteColors::successText(); });
    layout->addWidget(shield);
    layout->addWidget(label);
    // Takes up the spare width, so the shield and text stay together at the leading end.
    layout->addStretch(1);
    setAccessibleName(text());
}

QString NeverOurServersNote::text()
{
    return QStringLiteral("Your text never goes through Scrivlet’s servers.");
}

} // namespace scrivlet
