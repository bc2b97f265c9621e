/*
 * Draws where the user's text goes: a node for this computer, a connector with an arrow, and a
 * node for the destination. arrange() is the one place that divides the width, and painting, the
 * shown title and the tooltip all start from its result. nodeSize() and titleRoom() are opposites,
 * one adding the symbol, spacing and padding to a title and the other taking them off, so they
 * have to change together. When width runs short only the end node shrinks; when there is too
 * much, the connector grows.
 */
#include "ui/RouteView.h"

#include "engines/ProviderStore.h"
#include "ui/Fonts.h"
#include "ui/PlainText.h"
#include "ui/SymbolImage.h"
#include "ui/ThemePalette.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace scrivlet {

namespace {

constexpr double partSpacing = 8;
constexpr double nodeSpacing = 5;
constexpr double nodePaddingAcross = 10;
constexpr double nodePaddingDown = 5;
constexpr double connectorMinimumWidth = 30;
constexpr double arrowPoints = 9;
constexpr double arrowPadding = 3;

QString startTitle()
{
    return QStringLiteral("Your computer");
}

QFont nodeFont(bool compact)
{
    return systemFont(compact ? 11 : 12, QFont::Medium);
}

double symbolSide(bool compact)
{
    // 12 * 1.15 is 13.8, rounded up to 14; compact, 11 * 1.15 is 12.65, rounded up to 13.
    return std::ceil((compact ? 11 : 12) * 1.15);
}

QSizeF nodeSize(const QString& title, bool compact)
{
    const QFontMetricsF metrics(nodeFont(compact));
    const double height = std::max(metrics.height(), symbolSide(compact));
    // At the normal size the fixed parts come to 14 + 5 + 20 = 39, and the title's own width is
    // added to that.
    return {std::ceil(symbolSide(compact) + nodeSpacing + metrics.horizontalAdvance(title) + 2 * nodePaddingAcross),
        std::ceil(height + 2 * nodePaddingDown)};
}

// The width a node of `width` leaves its title.
double titleRoom(double width, bool compact)
{
    return std::max(0.0, width - 2 * nodePaddingAcross - symbolSide(compact) - nodeSpacing);
}

void paintNode(QPainter& painter, const QRectF& rect, const QString& symbol, const QString& title, bool compact)
{
    const ThemePalette palette = ThemePalettes::current();
    QColor capsule = palette.tintBackground.resolved();
    capsule.setAlphaF(0.6f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(capsule);
    painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    const double side = symbolSide(compact);
    const double x = rect.left() + nodePaddingAcross;
    SymbolImage::paint(painter, QRectF(x, rect.center().y() - side / 2, side, side), symbol, palette.accent.resolved());
    painter.setFont(nodeFont(compact));
    painter.setPen(palette.ink.resolved());
    // The extra point keeps a title that just fits from being cut by rounding. shownEndTitle()
    // adds the same point and has to stay in step, or the tooltip would disagree with what is
    // drawn.
    const QRectF text(x + side + nodeSpacing, rect.top(), titleRoom(rect.width(), compact) + 1, rect.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(painter.font()).elidedText(title, Qt::ElideRight, text.width()));
}

} // namespace

RouteView::RouteView(QString destination, bool isOnDevice, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_destination(std::move(destination))
    , m_isOnDevice(isOnDevice)
    , m_compact(compact)
{
    // Never wider than its ideal size; narrower when that is all there is, the place then cut.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(accessibleLabel(m_destination, m_isOnDevice));
}

QString RouteView::endSymbol(const QString& destination, bool isOnDevice)
{
    // Checked first, so an on-device route never has its destination examined.
    if (isOnDevice)
        return QStringLiteral("cpu");
    // The scheme is put in front because the destination is passed on as a full address here,
    // while the title shows it bare.
    return isLocalAddress(QStringLiteral("http://") + destination) ? QStringLiteral("server.rack")
                                                                   : QStringLiteral("cloud");
}

QString RouteView::endTitle(const QString& destination, bool isOnDevice)
{
    return isOnDevice ? QStringLiteral("Stays on this computer") : destination;
}

QString RouteView::accessibleLabel(const QString& destination, bool isOnDevice)
{
    return isOnDevice ? QStringLiteral("Your text stays on this computer")
                      : QStringLiteral("Your text goes from your computer straight to %1").arg(destination);
}

// For a start node 120 wide and an end node that wants 160, a view 300 wide leaves the end 300 -
// 120 - 30 - 16 = 134, and the connector gets its minimum of 30. At 400 the end keeps its 160 and
// the connector takes 400 - 120 - 160 - 16 = 104. In both cases the end node finishes at the right
// edge of the view.
RouteView::Parts RouteView::arrange() const
{
    const QSizeF start = nodeSize(startTitle(), m_compact);
    QSizeF end = nodeSize(endTitle(m_destination, m_isOnDevice), m_compact);
    const double height = std::max(start.height(), end.height());
    // A place too long for the view gives up width first, down to its "…".
    const double endRoom = width() - start.width() - connectorMinimumWidth - 2 * partSpacing;
    // The outer max matters when endRoom is tiny or negative: the node keeps room for its symbol
    // and "…", and the parts then run past the right edge.
    end.setWidth(std::max(nodeSize(QStringLiteral("…"), m_compact).width(), std::min(end.width(), endRoom)));
    Parts parts;
    // The nodes are centred on the taller one's height, not on the widget's.
    parts.start = QRectF(0, (height - start.height()) / 2, start.width(), start.height());
    // The connector takes whatever width the view has beyond the two nodes, at least its minimum.
    const double spare = width() - start.width() - end.width() - 2 * partSpacing;
    const double connector = std::max(connectorMinimumWidth, spare);
    parts.connector = QRectF(parts.start.right() + partSpacing, 0, connector, height);
    parts.end = QRectF(parts.connector.right() + partSpacing, (height - end.height()) / 2, end.width(), end.height());
    return parts;
}

QSize RouteView::sizeHint() const
{
    const QSizeF start = nodeSize(startTitle(), m_compact);
    const QSizeF end = nodeSize(endTitle(m_destination, m_isOnDevice), m_compact);
    // Uses the connector's minimum, so at this width arrange() gives the end node its full size.
    return {int(std::ceil(start.width() + connectorMinimumWidth + end.width() + 2 * partSpacing)),
        int(std::ceil(std::max(start.height(), end.height())))};
}

QSize RouteView::minimumSizeHint() const
{
    const QSizeF start = nodeSize(startTitle(), m_compact);
    const QSizeF end = nodeSize(QStringLiteral("…"), m_compact);
    // Only the end node is measured as "…", since the start node is never cut. The height stays
    // that of the full hint because the vertical policy is fixed.
    return {int(std::ceil(start.width() + connectorMinimumWidth + end.width() + 2 * partSpacing)), sizeHint().height()};
}

QString RouteView::shownEndTitle() const
{
    const double room = titleRoom(arrange().end.width(), m_compact);
    return QFontMetricsF(nodeFont(m_compact))
        .elidedText(endTitle(m_destination, m_isOnDevice), Qt::ElideRight, room + 1);
}

void RouteView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QString title = endTitle(m_destination, m_isOnDevice);
    // The tooltip depends on the width, so it is decided on each resize, and the empty string
    // removes it when the title fits.
    setToolTip(shownEndTitle() == title ? QString() : plainToolTip(title));
}

void RouteView::paintEvent(QPaintEvent*)
{
    const ThemePalette palette = ThemePalettes::current();
    const Parts parts = arrange();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintNode(painter, parts.start, QStringLiteral("laptopcomputer"), startTitle(), m_compact);

    const QRectF track(parts.connector.left(), parts.connector.center().y() - 1, parts.connector.width(), 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.line.resolved());
    painter.drawRoundedRect(track, 1, 1);
    const double arrow = std::ceil(arrowPoints * 1.2);
    // 9 * 1.2 rounds up to 11, and the padding makes the circle 17 across. The shortest connector,
    // 30, so still shows 6.5 of the line on either side.
    const double circle = arrow + 2 * arrowPadding;
    const QPointF middle = parts.connector.center();
    // Painted after the line and before the arrow, so the card colour hides the stretch of line
    // behind the arrow.
    painter.setBrush(palette.card.resolved());
    painter.drawEllipse(middle, circle / 2, circle / 2);
    SymbolImage::paint(painter, QRectF(middle.x() - arrow / 2, middle.y() - arrow / 2, arrow, arrow),
        QStringLiteral("arrow.right"), palette.accent.resolved());

    paintNode(
        painter, parts.end, endSymbol(m_destination, m_isOnDevice), endTitle(m_destination, m_isOnDevice), m_compact);
}

} // namespace scrivlet
