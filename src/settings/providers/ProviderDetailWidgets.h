#pragma once

#include "ui/ThemedLabel.h"

#include <QFont>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace scrivlet {

class AccentButton;

// The small pieces the parts of a provider's detail are built from.
namespace ProviderDetailWidgets {

// A layout of `holder` without margins, its items `spacing` apart.
template <typename Layout> Layout* bareLayout(QWidget* holder, int spacing)
{
    auto* layout = new Layout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The desktop's fixed-width font at the size of systemFont(points).
QFont monospaced(double points);

// A symbol drawn `side` wide in the colour the source gives each time it paints.
QWidget* symbolTile(const QString& symbol, double side, ThemedLabel::ColorSource color, QWidget* parent);

// A frameless field on the card's own ground, for text the user types into a card row; its text,
// placeholder and selection follow the theme like every other field.
QLineEdit* cardField(const QString& accessibleName, const QFont& font, QWidget* parent);

// Sets the field's text only when it differs, so the cursor stays where the user left it.
void showText(QLineEdit* field, const QString& text);

// A label's colour now; its ThemedLabel source gives the same colour again when the theme changes.
void setTextColor(QLabel* label, const QColor& color);

AccentButton* button(const QString& text, bool prominent, QWidget* parent);

} // namespace ProviderDetailWidgets
} // namespace scrivlet
