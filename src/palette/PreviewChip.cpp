/*
 * Sizes, draws and announces one chip. sizeHint, shownText and paintEvent all build on the same
 * insets, icon side and titleFont, so a change to any of these must reach all three or names would
 * be cut at their full width. The highlight and the accessible selection are separate flags: the
 * first changes the look and the font weight, the second only what assistive technologies are
 * told, so a caller has to set both.
 */
#include "palette/PreviewChip.h"

#include "palette/ColorOpacity.h"
#include "ui/Fonts.h"
#include "ui/KeyboardReach.h"
#include "ui/SymbolImage.h"
#include "ui/ThemeColor.h"
#include "ui/ThemePalette.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace scrivlet {

namespace {

constexpr double cornerRadius = 7;
constexpr double horizontalInset = 8;
constexpr double verticalInset = 4.5;
constexpr double iconSpacing = 4;
constexpr double iconPoints = 10.5;

// Icons are drawn in a square as tall as the symbol font's capital letters plus a little.
double iconSide()
{
    // Rounded up to whole points: 10.5 × 1.15 = 12.075 gives 13.
    return std::ceil(iconPoints * 1.15);
}

// A chip is a button that may be the selected one.
class ChipAccessible : public QAccessibleWidget
{
public:
    explicit ChipAccessible(PreviewChip* chip)
        : QAccessibleWidget(chip, QAccessible::Button)
    {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QString text(QAccessible::Text kind) const override
    {
        // An accessible name set on the chip wins; otherwise the full title is read out, even when
        // the drawn one is cut.
        if (kind == QAccessible::Name) {
            const auto* button = static_cast<const PreviewChip*>(widget());
            return button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State current = QAccessibleWidget::state();
        current.selectable = true;
        current.selected = static_cast<const PreviewChip*>(widget())->isSelectedForAccessibility();
        return current;
    }

    // Press is the one action offered, and doAction ignores any other name.
    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override
    {
        if (action == pressAction())
            static_cast<PreviewChip*>(widget())->click();
    }
};

// Qt passes the class name from the meta-object, namespace included, so renaming the class or
// namespace must change this text too. Returning null leaves the object to other factories.
QAccessibleInterface* chipAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("scrivlet::PreviewChip") && object && object->isWidgetType())
        return new ChipAccessible(static_cast<PreviewChip*>(object));
    return nullptr;
}

} // namespace

PreviewChip::PreviewChip(const QString& symbol, const QString& colorHex, const QString& title, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_colorHex(colorHex)
{
    // A static local runs its initializer once, so the first chip installs the factory for the
    // whole process.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(chipAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setText(title);
    makeKeyboardReachable(this);
    // Its whole width when the row has it; less, down to its minimum, when the name is longer.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void PreviewChip::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    // The heavier font makes the name wider, so the layout has to ask for the size again, not just
    // repaint.
    updateGeometry();
    update();
}

void PreviewChip::setSelectedForAccessibility(bool selected)
{
    if (m_selected == selected)
        return;
    // Set before the event goes out, because a listener may read the state back at once.
    m_selected = selected;
    QAccessible::State changed;
    // This marks which state changed, not its new value, so it is true for deselecting as well.
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

QFont PreviewChip::titleFont() const
{
    return systemFont(11.5, m_highlighted ? QFont::DemiBold : QFont::Medium);
}

double PreviewChip::textLeft() const
{
    return horizontalInset + iconSide() + iconSpacing;
}

QString PreviewChip::shownText() const
{
    // The text starts at 8 + 13 + 4 = 25, so a chip 100 wide has 100 - 25 - 8 = 67 for it. The
    // half point added below keeps rounding from cutting a name that just fits.
    const double room = std::max(0.0, width() - textLeft() - horizontalInset);
    return QFontMetricsF(titleFont()).elidedText(text(), Qt::ElideRight, room + 0.5);
}

QSize PreviewChip::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    // A name 60 wide gives 13 + 4 + 60 + 16 = 93, which leaves shownText exactly 60.
    const double contentWidth = iconSide() + iconSpacing + metrics.horizontalAdvance(text());
    const double contentHeight = std::max(iconSide(), metrics.height());
    return QSize(int(std::ceil(contentWidth + 2 * horizontalInset)), int(std::ceil(contentHeight + 2 * verticalInset)));
}

QSize PreviewChip::minimumSizeHint() const
{
    // The symbol and "…".
    const double contentWidth = iconSide() + iconSpacing + QFontMetricsF(titleFont()).horizontalAdvance(u'…');
    // The height comes from sizeHint, so a narrowed chip is as tall as a full one.
    return QSize(int(std::ceil(contentWidth + 2 * horizontalInset)), sizeHint().height());
}

void PreviewChip::paintEvent(QPaintEvent*)
{
    const ThemePalette palette = ThemePalettes::current();
    const QColor chipColor = colorFromHex(m_colorHex);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so a pressed chip fades as a whole.
    if (isDown())
        painter.setOpacity(0.7);

    // The border is a 1-point line inside the shape.
    const QRectF outer = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(outer, cornerRadius, cornerRadius);
    painter.fillPath(shape, m_highlighted ? withOpacity(chipColor, 0.16) : palette.card.resolved());
    QPainterPath edge;
    // A 1-point pen reaches half a point to each side of its path. Moving the path in by 0.5 keeps
    // the line within the chip, and the smaller radius keeps its curve parallel to the shape's.
    edge.addRoundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    painter.setPen(QPen(m_highlighted ? withOpacity(chipColor, 0.6) : palette.line.resolved(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);

    const double side = iconSide();
    const QRectF icon(horizontalInset, (height() - side) / 2, side, side);
    // Centres the 10.5-point symbol in the 13-point square, 1.25 in from each side.
    const QRectF glyph(icon.center() - QPointF(iconPoints / 2, iconPoints / 2), QSizeF(iconPoints, iconPoints));
    SymbolImage::paint(painter, glyph, m_symbol, chipColor);

    painter.setPen(palette.ink.resolved());
    painter.setFont(titleFont());
    const double left = textLeft();
    // The rectangle runs to the chip's right edge; the inset there is kept by shownText, which has
    // already cut the name to fit.
    painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

} // namespace scrivlet
