#include "app/TrayIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace scrivlet::TrayIcons {

namespace {

// A pen writing a line, on a 22-unit grid; the blink frame adds a spark at the pen's tip, the
// paused one is drawn at 40 % with a bar through it.
QPixmap draw(Frame frame, bool darkDesktop, int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 22.0, side / 22.0);
    QColor ink = darkDesktop ? QColor(0xF2, 0xF4, 0xF7) : QColor(0x22, 0x26, 0x2B);
    if (frame == Frame::Paused)
        ink.setAlphaF(0.45);

    QPainterPath pen;
    pen.moveTo(15.5, 3.0);
    pen.lineTo(19.0, 6.5);
    pen.lineTo(9.0, 16.5);
    pen.lineTo(4.5, 17.5);
    pen.lineTo(5.5, 13.0);
    pen.closeSubpath();
    // A faint halo of the other colour keeps the picture readable on a panel of either kind.
    QColor halo = darkDesktop ? QColor(0, 0, 0) : QColor(255, 255, 255);
    halo.setAlphaF(frame == Frame::Paused ? 0.2 : 0.45);
    for (const auto& [colour, width] : {std::pair {halo, 3.4}, std::pair {ink, 1.6}}) {
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(pen);
        painter.drawLine(QPointF(13.5, 5.0), QPointF(17.0, 8.5));
        painter.drawLine(QPointF(3.0, 20.0), QPointF(19.0, 20.0));
    }

    if (frame == Frame::Blink) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(QPointF(4.0, 4.5), 2.2, 2.2);
    }
    return pixmap;
}

} // namespace

QIcon icon(Frame frame, bool darkDesktop)
{
    QIcon made;
    for (int side : {16, 22, 24, 32, 48, 64})
        made.addPixmap(draw(frame, darkDesktop, side));
    return made;
}

} // namespace scrivlet::TrayIcons
