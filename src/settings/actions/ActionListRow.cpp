/*
 * Draws one writing action as a checkable row and works out the height it needs. The row paints
 * from its own copy of the action, so a change to the action appears only after another setAction
 * call, which also renews the accessible texts. Measuring and painting share the same fonts and
 * spacing constants. The height is fixed while the width may stretch, and texts too long for the
 * space beside the tile are elided.
 */
#include "settings/actions/ActionListRow.h"

#include "ui/Fonts.h"
#include "ui/KeyboardReach.h"
#include "ui/RowPlate.h"
#include "ui/ThemePalette.h"
#include "ui/Tiles.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace scrivlet {

namespace {

constexpr double tileSide = 22;
constexpr double spacing = 8;
constexpr double paddingX = 7;
constexpr double paddingY = 5;
constexpr double lineGap = 1;

QFont titleFont()
{
    return systemFont(12.5, QFont::Medium);
}

QFont subtitleFont()
{
    return systemFont(10.5);
}

// Both sizeHint and the vertical centring in paintEvent use this sum, so a changed font or gap
// moves them together.
double textHeight()
{
    return QFontMetricsF(titleFont()).height() + lineGap + QFontMetricsF(subtitleFont()).height();
}

} // namespace

ActionListRow::ActionListRow(const WritingAction& action, bool selected, QWidget* parent)
    : QAbstractButton(parent)
    , m_action(action)
{
    // This has to come before setAction, because setChecked does nothing on a button that isn't
    // checkable.
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    makeReturnPressRow(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAction(action, selected);
}

void ActionListRow::setAction(const WritingAction& action, bool selected)
{
    m_action = action;
    setChecked(selected);
    setAccessibleName(action.displayName());
    setAccessibleDescription(subtitle(action));
    // setChecked repaints only when the state flips, so a new name, colour or shortcut needs its
    // own repaint.
    update();
}

QString ActionListRow::subtitle(const WritingAction& action)
{
    // A shortcut wins over the kind of action, for built-in and own actions alike.
    if (action.shortcut)
        return action.shortcut->displayText();
    return action.isBuiltIn ? QStringLiteral("No shortcut") : QStringLiteral("Your action");
}

QSize ActionListRow::sizeHint() const
{
    // With texts 28.4 high, this is max(22, 28.4) + 10 = 38.4, rounded up to 39 so that no
    // fraction of a line is cut off.
    const double height = std::max(tileSide, textHeight()) + 2 * paddingY;
    return QSize(186, int(std::ceil(height)));
}

QSize ActionListRow::minimumSizeHint() const
{
    // The width is 14 + 22 + 8 = 44: the tile and its margins, with no room kept for text.
    return QSize(int(2 * paddingX + tileSide + spacing), sizeHint().height());
}

void ActionListRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& palette = ThemePalettes::current();
    const bool selected = isChecked();
    const QRectF bounds(rect());
    paintRowPlate(painter, bounds, 7, selected, hasFocus());

    const QRectF tile(paddingX, (bounds.height() - tileSide) / 2, tileSide, tileSide);
    // Saving and restoring the painter keeps the fading to the tile; the texts show an action that
    // is off through their colour.
    painter.save();
    painter.setOpacity(m_action.isEnabled ? 1.0 : 0.4);
    Tiles::paintIconTile(painter, tile, m_action.symbol, m_action.colorHex);
    painter.restore();

    const double textLeft = tile.right() + spacing;
    // At the minimum width of 44 the text starts at 37 and this gives exactly 0; anything narrower
    // would go negative without the clamp.
    const double textWidth = std::max(0.0, bounds.width() - textLeft - paddingX);
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF subtitleMetrics(subtitleFont());
    const double top = (bounds.height() - textHeight()) / 2;

    // Selection is tested first, so a selected action that is off still gets a white title and
    // only its faded tile tells it apart.
    QColor titleColor = selected ? QColor(Qt::white)
        : m_action.isEnabled     ? palette.ink.resolved()
                                 : palette.muted.resolved();
    QColor subtitleColor = selected ? QColor(255, 255, 255, 204) : palette.muted.resolved();
    painter.setFont(titleFont());
    painter.setPen(titleColor);
    const QRectF titleRect(textLeft, top, textWidth, titleMetrics.height());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        titleMetrics.elidedText(m_action.displayName(), Qt::ElideRight, textWidth));
    painter.setFont(subtitleFont());
    painter.setPen(subtitleColor);
    const QRectF subtitleRect(textLeft, titleRect.bottom() + lineGap, textWidth, subtitleMetrics.height());
    painter.drawText(subtitleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        subtitleMetrics.elidedText(subtitle(m_action), Qt::ElideRight, textWidth));
}

} // namespace scrivlet
