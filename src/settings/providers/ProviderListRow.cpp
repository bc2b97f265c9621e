/*
 * Draws one selectable provider row and keeps the facts it is drawn from. setFacts() stores them
 * and asks for a repaint; paintEvent() then works inwards from both ends, the tile from the left
 * and the check or status from the right, and gives the name what is left. Colours are looked up
 * at each paint, so a theme change needs only an update().
 */
#include "settings/providers/ProviderListRow.h"

#include "ui/Fonts.h"
#include "ui/KeyboardReach.h"
#include "ui/RowPlate.h"
#include "ui/SemanticColors.h"
#include "ui/SymbolImage.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"
#include "ui/Tiles.h"

#include <QFontMetricsF>
#include <QPainter>

namespace scrivlet {

namespace {

constexpr double tileSize = 22;
constexpr double horizontalPadding = 8;
constexpr double verticalPadding = 6;
constexpr double spacing = 8;

} // namespace

ProviderListRow::ProviderListRow(const ProviderDefinition& definition, QWidget* parent)
    : QAbstractButton(parent)
    , m_definition(definition)
{
    setFocusPolicy(Qt::TabFocus);
    makeReturnPressRow(this);
    setCursor(Qt::PointingHandCursor);
    // A click toggles the checked state by itself, but painting goes by m_selected, so the row
    // looks selected only once setFacts() says so.
    setCheckable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFacts(definition, false, false, std::nullopt);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void ProviderListRow::setFacts(
    const ProviderDefinition& definition, bool selected, bool isDefault, std::optional<QString> status)
{
    m_definition = definition;
    m_selected = selected;
    m_default = isDefault;
    // Moved from here on: the lines below must read m_status, not status.
    m_status = std::move(status);
    setChecked(selected);
    setText(definition.name);
    // Read out as "Name, Key saved", for example. The status is included for the default provider
    // too, although its check is drawn instead.
    setAccessibleName(m_status ? definition.name + QStringLiteral(", ") + *m_status : definition.name);
    update();
}

std::optional<QString> ProviderListRow::shownStatus() const
{
    return m_default ? std::nullopt : m_status;
}

QSize ProviderListRow::sizeHint() const
{
    // 22 + 2 * 6 = 34 high, which the fixed vertical policy keeps; the width of 210 is only a
    // wish, as the row expands sideways.
    return QSize(210, int(tileSize + 2 * verticalPadding));
}

void ProviderListRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette palette = ThemePalettes::current();
    const QRectF bounds = rect();
    paintRowPlate(painter, bounds, 7, m_selected, hasFocus());
    const QColor text = m_selected ? QColor(Qt::white) : palette.ink.resolved();

    double x = horizontalPadding;
    const double middle = bounds.center().y();
    Tiles::paintProviderTile(painter, QRectF(x, middle - tileSize / 2, tileSize, tileSize), m_definition.logo,
        m_definition.letter, m_definition.colorHex);
    // The name starts at 8 + 22 + 8 = 38.
    x += tileSize + spacing;

    double end = bounds.right() - horizontalPadding;
    // The check wins over a status, the same choice shownStatus() reports. In a row 210 wide, end
    // is 202, the check covers 189 to 202 and end becomes 185, leaving the name 185 - 38 = 147.
    if (m_default) {
        const double side = 13;
        const QColor check = m_selected ? QColor(Qt::white) : SemanticColors::success.resolved();
        SymbolImage::paint(
            painter, QRectF(end - side, middle - side / 2, side, side), QStringLiteral("checkmark.circle.fill"), check);
        end -= side + 4;
    } else if (m_status) {
        const QFont font = systemFont(10.5);
        QColor color = m_selected ? QColor(Qt::white) : palette.muted.resolved();
        if (m_selected)
            color.setAlphaF(0.85);
        const double width = QFontMetricsF(font).horizontalAdvance(*m_status);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(
            QRectF(end - width, bounds.top(), width, bounds.height()), Qt::AlignVCenter | Qt::AlignRight, *m_status);
        end -= width + 4;
    }

    const QFont nameFont = systemFont(12.5, m_selected ? QFont::DemiBold : QFont::Normal);
    painter.setFont(nameFont);
    painter.setPen(text);
    // A long status can push end to the left of x; the width then stops at 0 instead of going
    // negative.
    const QRectF nameRect(x, bounds.top(), std::max(0.0, end - x), bounds.height());
    painter.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(nameFont).elidedText(m_definition.name, Qt::ElideRight, nameRect.width()));
}

} // namespace scrivlet
