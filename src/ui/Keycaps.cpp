/*
 * Measures and paints a row of key caps from one set of constants per size. A single layout
 * function turns the entries into rectangles, and both the size hint and the painting go through
 * it, so the space asked for and the caps drawn agree. The static functions take the entries and
 * size as arguments, so a row can also be measured or drawn without creating the widget.
 */
#include "ui/Keycaps.h"

#include "ui/Fonts.h"
#include "ui/ThemePalette.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace scrivlet {

namespace {

struct CapLook
{
    double fontPoints;
    double minimumWidth;
    double minimumHeight;
    double padding; // across, outside the text's frame
    double cornerRadius;
    double shadowOpacity;
    double shadowOffset;
    double spacing;
};

CapLook lookOf(Keycaps::Size size)
{
    if (size == Keycaps::Size::Large)
        return {22, 46, 46, 10, 10, 0.12, 3, 6};
    return {10.5, 16, 17, 3, 4, 0.08, 1, 2};
}

QFont capFont(const CapLook& look)
{
    return systemFont(look.fontPoints, QFont::Medium);
}

} // namespace

Keycaps::Keycaps(QStringList keys, Size size, QWidget* parent)
    : QWidget(parent)
    , m_keys(std::move(keys))
    , m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(accessibleLabel(m_keys));
}

void Keycaps::setKeys(const QStringList& keys)
{
    if (keys == m_keys)
        return;
    m_keys = keys;
    setAccessibleName(accessibleLabel(m_keys));
    // A new row can want another width, so the layout has to ask for the size hint again. The
    // repaint covers a change that leaves the size as it was.
    updateGeometry();
    update();
}

QString Keycaps::accessibleLabel(const QStringList& keys)
{
    return keys.join(QLatin1Char(' '));
}

QList<QRectF> Keycaps::capRects(const QStringList& keys, Size size)
{
    const CapLook look = lookOf(size);
    const QFontMetricsF metrics(capFont(look));
    QList<QRectF> rects;
    double x = 0;
    for (const QString& key : keys) {
        // The minimum applies to the text's frame, before the padding: a narrow letter in a small
        // cap gets 16 + 2 * 3 = 22, so the next cap starts at 22 + 2 = 24.
        const double width = std::max(look.minimumWidth, std::ceil(metrics.horizontalAdvance(key)));
        const double height = std::max(look.minimumHeight, std::ceil(metrics.height()));
        rects.append(QRectF(x, 0, width + 2 * look.padding, height));
        x += rects.last().width() + look.spacing;
    }
    return rects;
}

QSizeF Keycaps::rowSize(const QStringList& keys, Size size)
{
    const QList<QRectF> rects = capRects(keys, size);
    if (rects.isEmpty())
        return {0, 0};
    // The last cap's right edge leaves out the spacing after it: two narrow small caps end at 46,
    // not 48.
    return {rects.last().right(), rects.last().height() + lookOf(size).shadowOffset};
}

QSize Keycaps::sizeHint() const
{
    const QSizeF size = rowSize(m_keys, m_size);
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void Keycaps::paint(QPainter& painter, const QPointF& origin, const QStringList& keys, Size size)
{
    const CapLook look = lookOf(size);
    const ThemePalette palette = ThemePalettes::current();
    const QColor face = palette.card.resolved();
    const QColor border = palette.line.resolved();
    const QColor text = size == Size::Large ? palette.ink.resolved() : palette.muted.resolved();
    QColor shadow(Qt::black);
    shadow.setAlphaF(float(look.shadowOpacity));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(capFont(look));
    const QList<QRectF> rects = capRects(keys, size);
    for (qsizetype index = 0; index < rects.size(); ++index) {
        const QRectF cap = rects[index].translated(origin);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        // Drawn first and shifted down, so the face covers all of it but a strip along the bottom.
        painter.drawRoundedRect(cap.translated(0, look.shadowOffset), look.cornerRadius, look.cornerRadius);
        painter.setBrush(face);
        painter.drawRoundedRect(cap, look.cornerRadius, look.cornerRadius);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        // Half a unit in on each side, the 1-wide stroke stays within the cap. The radius shrinks
        // by the same half, so the corners follow the face's.
        painter.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), look.cornerRadius - 0.5, look.cornerRadius - 0.5);
        painter.setPen(text);
        painter.drawText(cap, Qt::AlignCenter | Qt::TextSingleLine, keys[index]);
    }
    painter.restore();
}

void Keycaps::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QPointF(0, 0), m_keys, m_size);
}

} // namespace scrivlet
