/*
 * Converts between Qt's screen coordinates and the placement space by mirroring y at the primary
 * screen's bottom edge. The conversions take that edge as an argument; areaOf() and
 * currentDesktop() read it from Qt and pass it in.
 */
#include "ui/ScreenGeometry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace scrivlet::ScreenGeometry {

double primaryBottomInQt()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return 0;
    const QRect geometry = primary->geometry();
    // Not QRect::bottom(), which is one less than y + height.
    return geometry.y() + geometry.height();
}

ScreenRect fromQt(const QRectF& rect, double primaryBottom)
{
    // The far edge in Qt becomes y here: with the primary bottom at 1080, a rectangle at y 100 and
    // 200 high gets 1080 - 300 = 780.
    return {rect.x(), primaryBottom - (rect.y() + rect.height()), rect.width(), rect.height()};
}

ScreenPoint fromQt(const QPointF& point, double primaryBottom)
{
    return {point.x(), primaryBottom - point.y()};
}

QRectF toQt(const ScreenRect& rect, double primaryBottom)
{
    return {rect.x, primaryBottom - (rect.y + rect.height), rect.width, rect.height};
}

std::optional<ScreenArea> areaOf(const QScreen* screen)
{
    if (!screen)
        return std::nullopt;
    const double bottom = primaryBottomInQt();
    return ScreenArea {fromQt(QRectF(screen->geometry()), bottom), fromQt(QRectF(screen->availableGeometry()), bottom)};
}

DesktopLayout currentDesktop()
{
    DesktopLayout layout;
    // areaOf() gives none only for a null screen, so the result is dereferenced directly.
    for (const QScreen* screen : QGuiApplication::screens())
        layout.screens.push_back(*areaOf(screen));
    layout.mainScreen = areaOf(QGuiApplication::primaryScreen());
    layout.mouse = fromQt(QPointF(QCursor::pos()), primaryBottomInQt());
    return layout;
}

} // namespace scrivlet::ScreenGeometry
