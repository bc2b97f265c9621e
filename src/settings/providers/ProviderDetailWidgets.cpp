#include "settings/providers/ProviderDetailWidgets.h"

#include "ui/AccentButton.h"
#include "ui/ElidingLineEdit.h"
#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/SymbolImage.h"
#include "ui/Tiles.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace scrivlet::ProviderDetailWidgets {

QFont monospaced(double points)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(systemFont(points).pointSizeF());
    return font;
}

QWidget* symbolTile(const QString& symbol, double side, ThemedLabel::ColorSource color, QWidget* parent)
{
    return new Tile(
        side,
        [symbol, color](QPainter& painter, const QRectF& rect) { SymbolImage::paint(painter, rect, symbol, color()); },
        parent);
}

QLineEdit* cardField(const QString& accessibleName, const QFont& font, QWidget* parent)
{
    // Names, addresses and models can be longer than the field: shown from their start.
    auto* field = new ElidingLineEdit(parent);
    field->setFrame(false);
    field->setFont(font);
    field->setAccessibleName(accessibleName);
    FocusRing::ringWhileFocused(field);
    // Only the field's ground is its own; every other role (text, placeholder, selection) is the
    // themed window's, inherited as the theme changes. A style sheet here would put the default
    // palette's text back (dark on the dark card).
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    return field;
}

void showText(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

AccentButton* button(const QString& text, bool prominent, QWidget* parent)
{
    auto* made = new AccentButton(text, prominent, parent);
    made->setAccessibleName(text);
    return made;
}

} // namespace scrivlet::ProviderDetailWidgets
