/*
 * Draws a named symbol in one colour, from the desktop's icon theme where it has a matching icon
 * and from simple shapes where it does not. paint() is the way in: it readies the theme search
 * once, looks the name up in a table, and either tints the theme's icon or calls paintDrawn().
 * That function tries its own few shapes, then paintLineDrawing(), then paintPicture(), and ends
 * with a mark in a circle, so a name unknown to all of them still shows something. The shapes are
 * given as shares of a square's side and leave the painter's pen, brush and clip to be restored by
 * paint().
 */
#include "ui/SymbolImage.h"

#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QStandardPaths>
#include <QTransform>

#include <functional>

#include <cmath>

namespace scrivlet::SymbolImage {

namespace {

// Built on the first call and shared from then on. A symbol without an entry is not an error: it
// sends paint() to the drawn shapes. Several symbols may map to one icon, as pin and pin.fill do,
// and then look the same wherever the theme supplies it.
const QHash<QString, QString>& iconNames()
{
    static const QHash<QString, QString> names {
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("checkmark.shield"), QStringLiteral("security-high-symbolic")},
        {QStringLiteral("checkmark.shield.fill"), QStringLiteral("security-high-symbolic")},
        {QStringLiteral("text.badge.checkmark"), QStringLiteral("tools-check-spelling-symbolic")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("exclamationmark.circle"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("xmark"), QStringLiteral("window-close-symbolic")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("process-stop-symbolic")},
        {QStringLiteral("info.circle"), QStringLiteral("dialog-information-symbolic")},
        {QStringLiteral("pause.circle"), QStringLiteral("media-playback-pause-symbolic")},
        {QStringLiteral("pause.fill"), QStringLiteral("media-playback-pause-symbolic")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start-symbolic")},
        {QStringLiteral("record.circle"), QStringLiteral("media-record-symbolic")},
        {QStringLiteral("moon.zzz"), QStringLiteral("weather-clear-night-symbolic")},
        {QStringLiteral("server.rack"), QStringLiteral("network-server-symbolic")},
        {QStringLiteral("cloud"), QStringLiteral("weather-overcast-symbolic")},
        {QStringLiteral("cloud.fill"), QStringLiteral("weather-overcast-symbolic")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("computer-symbolic")},
        {QStringLiteral("eye"), QStringLiteral("view-reveal-symbolic")},
        {QStringLiteral("eye.slash"), QStringLiteral("view-conceal-symbolic")},
        {QStringLiteral("lock.fill"), QStringLiteral("changes-prevent-symbolic")},
        {QStringLiteral("key.fill"), QStringLiteral("dialog-password-symbolic")},
        {QStringLiteral("text.cursor"), QStringLiteral("insert-text-symbolic")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("doc.on.doc.fill"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("doc.on.clipboard.fill"), QStringLiteral("edit-paste-symbolic")},
        {QStringLiteral("doc.text"), QStringLiteral("text-x-generic-symbolic")},
        {QStringLiteral("list.bullet"), QStringLiteral("view-list-bullet-symbolic")},
        {QStringLiteral("text.line.first.and.arrowtriangle.forward"), QStringLiteral("format-indent-more-symbolic")},
        {QStringLiteral("scissors"), QStringLiteral("edit-cut-symbolic")},
        {QStringLiteral("briefcase"), QStringLiteral("emblem-documents-symbolic")},
        {QStringLiteral("pencil.line"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("paintbrush.pointed.fill"), QStringLiteral("applications-graphics-symbolic")},
        {QStringLiteral("sparkle.magnifyingglass"), QStringLiteral("system-search-symbolic")},
        {QStringLiteral("character.book.closed.fill"), QStringLiteral("accessories-dictionary-symbolic")},
        {QStringLiteral("textformat.abc.dottedunderline"), QStringLiteral("tools-check-spelling-symbolic")},
        {QStringLiteral("character.bubble"), QStringLiteral("preferences-desktop-locale-symbolic")},
        {QStringLiteral("face.smiling"), QStringLiteral("face-smile-symbolic")},
        {QStringLiteral("person.fill"), QStringLiteral("avatar-default-symbolic")},
        {QStringLiteral("keyboard.fill"), QStringLiteral("input-keyboard-symbolic")},
        {QStringLiteral("gearshape.fill"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("gearshape"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("power"), QStringLiteral("system-shutdown-symbolic")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("preferences-system-symbolic")},
        {QStringLiteral("macwindow"), QStringLiteral("window-new-symbolic")},
        {QStringLiteral("macwindow.on.rectangle"), QStringLiteral("window-new-symbolic")},
        {QStringLiteral("app.dashed"), QStringLiteral("application-x-executable-symbolic")},
        {QStringLiteral("pin.fill"), QStringLiteral("view-pin-symbolic")},
        {QStringLiteral("pin"), QStringLiteral("view-pin-symbolic")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("chevron.down"), QStringLiteral("pan-down-symbolic")},
        {QStringLiteral("command"), QStringLiteral("input-keyboard-symbolic")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent-symbolic")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("emblem-synchronizing-symbolic")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo-symbolic")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("folder-download-symbolic")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("folder-download-symbolic")},
        {QStringLiteral("arrow.right"), QStringLiteral("go-next-symbolic")},
        {QStringLiteral("arrow.up"), QStringLiteral("go-up-symbolic")},
        {QStringLiteral("arrow.up.arrow.down"), QStringLiteral("view-sort-ascending-symbolic")},
        {QStringLiteral("arrow.up.right.square"), QStringLiteral("send-to-symbolic")},
        {QStringLiteral("lifepreserver.fill"), QStringLiteral("help-faq-symbolic")},
        {QStringLiteral("lifepreserver"), QStringLiteral("help-faq-symbolic")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("system-search-symbolic")},
        {QStringLiteral("plus"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("accessibility"), QStringLiteral("preferences-desktop-accessibility-symbolic")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("utilities-terminal-symbolic")},
        {QStringLiteral("envelope"), QStringLiteral("mail-unread-symbolic")},
        {QStringLiteral("heart"), QStringLiteral("emblem-favorite-symbolic")},
        {QStringLiteral("leaf"), QStringLiteral("power-profile-power-saver-symbolic")},
        // No theme icon means these; drawn below: lightbulb, checklist, graduationcap, megaphone,
        // bolt, number, questionmark (the themes' question icon sits in a diamond that reads as
        // a broken character). The themes' nearest icons for star, sparkles, the wand, the
        // bubbles, the quote, the thumb, the hands, the head, the paint palette, the filled bolt
        // and the chosen radio mark would draw one picture for two names, or say something else
        // (a "no entry" sign for a raised hand), so these are drawn too. Arrow.triangle.2.circlepath, gearshape, power,
        // lifepreserver and internaldrive are also drawn there for themes that lack their icons.
        {QStringLiteral("plus"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("trash"), QStringLiteral("user-trash-symbolic")},
        {QStringLiteral("internaldrive"), QStringLiteral("drive-harddisk-symbolic")},
        {QStringLiteral("link"), QStringLiteral("insert-link-symbolic")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("system-search-symbolic")},
        {QStringLiteral("bolt.horizontal"), QStringLiteral("network-transmit-receive-symbolic")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select-symbolic")},
    };
    return names;
}

// The outline pictures no icon theme has a name for, drawn in a square `rect` with `pen`; false
// for a symbol not drawn here.
bool paintLineDrawing(QPainter& painter, const QRectF& rect, const QString& symbol, const QPen& pen)
{
    // The width scales both axes, so the rect has to be square, as paintDrawn() makes it. In a
    // square 20 wide at left 10, a share of 0.38 lands at 10 + 7.6 = 17.6.
    const double side = rect.width();
    const auto at
        = [&rect, side](double x, double y) { return QPointF(rect.left() + side * x, rect.top() + side * y); };
    // Set before the name is compared, so these stay on the painter even when the result is false;
    // the code that runs after that sets its own pen and brush.
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (symbol == u"lightbulb") {
        QPainterPath bulb;
        bulb.moveTo(at(0.38, 0.7));
        bulb.cubicTo(at(0.38, 0.56), at(0.2, 0.5), at(0.2, 0.34));
        bulb.cubicTo(at(0.2, 0.16), at(0.34, 0.06), at(0.5, 0.06));
        bulb.cubicTo(at(0.66, 0.06), at(0.8, 0.16), at(0.8, 0.34));
        bulb.cubicTo(at(0.8, 0.5), at(0.62, 0.56), at(0.62, 0.7));
        // Closes the glass with a straight line across its neck, from 0.62 back to 0.38; the two
        // shorter lines below it make the base.
        bulb.closeSubpath();
        painter.drawPath(bulb);
        painter.drawLine(at(0.4, 0.82), at(0.6, 0.82));
        painter.drawLine(at(0.44, 0.93), at(0.56, 0.93));
        return true;
    }
    if (symbol == u"checklist") {
        // One pass for each row: a tick and a line level with its middle. The row at 0.28 has its
        // tick go down to 0.38 and up to 0.18.
        for (const double y : {0.28, 0.72}) {
            const QPointF check[] {at(0.1, y), at(0.2, y + 0.1), at(0.36, y - 0.1)};
            painter.drawPolyline(check, 3);
            painter.drawLine(at(0.5, y), at(0.92, y));
        }
        return true;
    }
    if (symbol == u"graduationcap") {
        const QPointF board[] {at(0.5, 0.16), at(0.95, 0.38), at(0.5, 0.6), at(0.05, 0.38)};
        painter.drawPolygon(board, 4);
        // Left open at the top, where the board covers it: the sides start at 0.5, just under the
        // board's lower edge, which is at about 0.47 there.
        QPainterPath cap;
        cap.moveTo(at(0.24, 0.5));
        cap.lineTo(at(0.24, 0.72));
        cap.cubicTo(at(0.36, 0.86), at(0.64, 0.86), at(0.76, 0.72));
        cap.lineTo(at(0.76, 0.5));
        painter.drawPath(cap);
        // The tassel, hanging from the board's right corner.
        painter.drawLine(at(0.95, 0.38), at(0.95, 0.66));
        return true;
    }
    if (symbol == u"megaphone") {
        const QPointF horn[] {
            at(0.12, 0.38), at(0.36, 0.38), at(0.82, 0.14), at(0.82, 0.8), at(0.36, 0.56), at(0.12, 0.56)};
        painter.drawPolygon(horn, 6);
        // The handle, slanting down from the lower edge of the narrow end.
        painter.drawLine(at(0.26, 0.56), at(0.32, 0.86));
        return true;
    }
    if (symbol == u"bolt") {
        // The filled bolt in paintPicture() uses the same six corners; change both together or the
        // outlined and filled forms will differ in shape.
        const QPointF bolt[] {
            at(0.58, 0.04), at(0.2, 0.56), at(0.48, 0.56), at(0.4, 0.96), at(0.8, 0.42), at(0.52, 0.42)};
        painter.drawPolygon(bolt, 6);
        return true;
    }
    if (symbol == u"gearshape") {
        // Eight square teeth around a ring, a hole in the middle.
        QPainterPath gear;
        constexpr int teeth = 8;
        // Four corners for each tooth, 32 in all and 11.25° apart: two on the outer radius, then
        // two on the inner. Taking half a step off puts corners 0 and 1 at −5.625° and +5.625°, so
        // the first tooth sits evenly about the horizontal.
        for (int step = 0; step < teeth * 4; ++step) {
            const double angle = (step - 0.5) * M_PI / (teeth * 2);
            const double radius = (step % 4 < 2) ? 0.46 : 0.34;
            const QPointF point = at(0.5 + radius * std::cos(angle), 0.5 + radius * std::sin(angle));
            if (step == 0)
                gear.moveTo(point);
            else
                gear.lineTo(point);
        }
        gear.closeSubpath();
        painter.drawPath(gear);
        painter.drawEllipse(at(0.5, 0.5), side * 0.13, side * 0.13);
        return true;
    }
    if (symbol == u"arrow.triangle.2.circlepath") {
        // Two arrows chasing each other round a circle.
        const QRectF ring(at(0.14, 0.14), at(0.86, 0.86));
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The
        // arcs cover 30° to 170° and 210° to 350°, which leaves two gaps of 40° for the
        // arrowheads.
        painter.drawArc(ring, 30 * 16, 140 * 16);
        painter.drawArc(ring, 210 * 16, 140 * 16);
        for (const double degrees : {30.0, 210.0}) {
            const double angle = degrees * M_PI / 180;
            // The sine is subtracted because y grows downwards while the arc's angles run
            // counterclockwise; 0.36 is the ring's radius, half of 0.86 − 0.14, so the tip lies on
            // the arc's end.
            const QPointF tip = at(0.5 + 0.36 * std::cos(angle), 0.5 - 0.36 * std::sin(angle));
            // The head points along the circle, clockwise at the arc's start.
            const QPointF along(std::sin(angle) * side * 0.16, std::cos(angle) * side * 0.16);
            // Points outward from the centre, at right angles to `along`. Going back along the
            // circle and then to either side gives the two barbs: at 30° `along` is 0.08 right and
            // 0.14 down, so the barbs lie up and left of the tip.
            const QPointF across(std::cos(angle) * side * 0.12, -std::sin(angle) * side * 0.12);
            const QPointF head[] {tip - along + across, tip, tip - along - across};
            painter.drawPolyline(head, 3);
        }
        return true;
    }
    if (symbol == u"power") {
        // A ring open at the top with a bar through the gap.
        const QRectF ring(at(0.14, 0.16), at(0.86, 0.88));
        painter.drawArc(ring, 120 * 16, -240 * 16);
        painter.drawLine(at(0.5, 0.06), at(0.5, 0.46));
        return true;
    }
    if (symbol == u"lifepreserver") {
        // Two rings joined by four bands.
        painter.drawEllipse(at(0.5, 0.5), side * 0.42, side * 0.42);
        painter.drawEllipse(at(0.5, 0.5), side * 0.18, side * 0.18);
        // The bands sit on the diagonals and run exactly from the inner ring's radius to the
        // outer's: at 45° from 0.63 to 0.80 on both axes.
        for (const double degrees : {45.0, 135.0, 225.0, 315.0}) {
            const double angle = degrees * M_PI / 180;
            const double dx = std::cos(angle);
            const double dy = std::sin(angle);
            painter.drawLine(at(0.5 + 0.18 * dx, 0.5 + 0.18 * dy), at(0.5 + 0.42 * dx, 0.5 + 0.42 * dy));
        }
        return true;
    }
    if (symbol == u"internaldrive") {
        // A flat box with a light at its right end.
        painter.drawRoundedRect(QRectF(at(0.06, 0.3), at(0.94, 0.72)), side * 0.08, side * 0.08);
        painter.drawLine(at(0.06, 0.56), at(0.94, 0.56));
        // A point takes the size and shape of the pen, so the round cap makes it a dot one stroke
        // wide. It sits midway between the line at 0.56 and the bottom at 0.72.
        painter.drawPoint(at(0.8, 0.64));
        return true;
    }
    if (symbol == u"questionmark") {
        // A hook over a dot.
        QPainterPath hook;
        hook.moveTo(at(0.3, 0.3));
        hook.cubicTo(at(0.3, 0.06), at(0.72, 0.04), at(0.72, 0.28));
        hook.cubicTo(at(0.72, 0.46), at(0.5, 0.46), at(0.5, 0.64));
        painter.drawPath(hook);
        // The dot depends on the pen's round cap and is as wide as the hook's stroke.
        painter.drawPoint(at(0.5, 0.87));
        return true;
    }
    if (symbol == u"number") {
        painter.drawLine(at(0.42, 0.1), at(0.32, 0.9));
        painter.drawLine(at(0.72, 0.1), at(0.62, 0.9));
        // The crossbars are shifted to match the lean of the uprights: these move 0.1 over a
        // height of 0.8, so 0.04 over the 0.32 between the bars, which is how far the lower bar
        // lies to the left.
        painter.drawLine(at(0.14, 0.34), at(0.9, 0.34));
        painter.drawLine(at(0.1, 0.66), at(0.86, 0.66));
        return true;
    }
    // No name matched; paintDrawn() goes on to the next set of shapes.
    return false;
}

// A four-pointed sparkle around `centre`, its points `radius` away, the sides curving in.
QPainterPath sparkle(QPointF centre, double radius)
{
    QPainterPath path;
    const QPointF top = centre + QPointF(0, -radius);
    const QPointF right = centre + QPointF(radius, 0);
    const QPointF bottom = centre + QPointF(0, radius);
    const QPointF left = centre + QPointF(-radius, 0);
    // The control points lie close to the centre, which draws the sides in. Halfway along, a side
    // is only 0.31 of the radius from the centre on each axis, where a straight side would be at
    // 0.5.
    const double pull = radius * 0.12;
    path.moveTo(top);
    path.quadTo(centre + QPointF(pull, -pull), right);
    path.quadTo(centre + QPointF(pull, pull), bottom);
    path.quadTo(centre + QPointF(-pull, pull), left);
    path.quadTo(centre + QPointF(-pull, -pull), top);
    path.closeSubpath();
    return path;
}

// A speech bubble over `body` with its tail at `tailX` (a share of the width) under it.
QPainterPath bubble(const QRectF& body, double tailX, double radius)
{
    QPainterPath path;
    path.addRoundedRect(body, radius, radius);
    const double x = body.left() + body.width() * tailX;
    QPainterPath tail;
    // The tail starts one unit inside the body so that the two overlap and united() gives a single
    // outline with no line between them. For a body 100 wide and tailX 0.3 the base runs from 20
    // to 44 with the tip at 16, so the tail leans to the left.
    tail.moveTo(x - body.width() * 0.1, body.bottom() - 1);
    tail.lineTo(x - body.width() * 0.14, body.bottom() + body.height() * 0.34);
    tail.lineTo(x + body.width() * 0.14, body.bottom() - 1);
    tail.closeSubpath();
    return path.united(tail);
}

// A raised open hand: the palm, four fingers and the thumb, as one outline.
QPainterPath raisedHand(const std::function<QPointF(double, double)>& at, double side)
{
    QPainterPath hand;
    hand.addRoundedRect(QRectF(at(0.26, 0.42), at(0.8, 0.94)), side * 0.2, side * 0.2);
    // The height of each fingertip, from left to right; the smaller the share, the longer the
    // finger.
    const double tops[] {0.2, 0.08, 0.1, 0.22};
    for (int finger = 0; finger < 4; ++finger) {
        // Fingers are 0.11 wide and start every 0.135, which leaves gaps of 0.025. The last ends
        // at 0.785, still within the palm's 0.8, and all reach down to 0.62, well inside the palm,
        // so the union joins them.
        const double left = 0.27 + finger * 0.135;
        QPainterPath one;
        one.addRoundedRect(QRectF(at(left, tops[finger]), at(left + 0.11, 0.62)), side * 0.055, side * 0.055);
        hand = hand.united(one);
    }
    QPainterPath thumb;
    // Built upright around the origin with its root just below it, so that the turn swings it
    // about its root and not about a corner of the symbol.
    thumb.addRoundedRect(QRectF(-side * 0.055, -side * 0.26, side * 0.11, side * 0.3), side * 0.055, side * 0.055);
    QTransform turn;
    // QTransform applies the latest operation first: the thumb is turned at the origin and then
    // moved to the palm's side. With the translation second, the offset would be turned as well.
    // As y points down, −40 tilts it to the left.
    turn.translate(at(0.3, 0.68).x(), at(0.3, 0.68).y());
    turn.rotate(-40);
    // simplified() drops the edges left inside the joined shapes; otherwise the outlined hand
    // would show lines across the palm.
    return hand.united(turn.map(thumb)).simplified();
}

// The pictures drawn as shapes, filled or outlined; false for a symbol not drawn here.
bool paintPicture(QPainter& painter, const QRectF& rect, const QString& symbol, const QPen& pen)
{
    const double side = rect.width();
    // Held as a std::function because raisedHand() takes it as a parameter of that type.
    const std::function<QPointF(double, double)> at
        = [&rect, side](double x, double y) { return QPointF(rect.left() + side * x, rect.top() + side * y); };
    const QColor color = pen.color();
    // Leaves its pen and brush on the painter, and some pictures below count on that to draw
    // further lines in the same style.
    const auto outline = [&painter, &pen](const QPainterPath& path) {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    };
    // Leaves the painter without a pen, so a line drawn after a fill needs its pen set again.
    const auto fill = [&painter, &color](const QPainterPath& path) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(path);
    };
    if (symbol == u"star") {
        QPainterPath star;
        // Ten corners 36° apart, beginning at the top, in turn on the outer and the inner radius.
        // The centre is at 0.54 rather than 0.5 because the lower points reach down less than the
        // top one reaches up: the star spans about 0.07 to 0.92.
        for (int point = 0; point < 10; ++point) {
            const double angle = (-90 + point * 36) * M_PI / 180;
            const double radius = point % 2 == 0 ? 0.47 : 0.2;
            const QPointF corner = at(0.5 + radius * std::cos(angle), 0.54 + radius * std::sin(angle));
            if (point == 0)
                star.moveTo(corner);
            else
                star.lineTo(corner);
        }
        star.closeSubpath();
        outline(star);
        return true;
    }
    if (symbol == u"bolt.fill") {
        const QPointF bolt[] {
            at(0.58, 0.04), at(0.2, 0.56), at(0.48, 0.56), at(0.4, 0.96), at(0.8, 0.42), at(0.52, 0.42)};
        QPainterPath path;
        // The points go through a list because QPolygonF is built from one; the corners are those
        // of the outlined bolt.
        path.addPolygon(QPolygonF(QList<QPointF>(std::begin(bolt), std::end(bolt))));
        path.closeSubpath();
        fill(path);
        return true;
    }
    if (symbol == u"sparkles") {
        // One large sparkle and two small ones beside it.
        fill(sparkle(at(0.4, 0.58), side * 0.38)
                 .united(sparkle(at(0.78, 0.2), side * 0.17))
                 .united(sparkle(at(0.82, 0.74), side * 0.12)));
        return true;
    }
    if (symbol == u"wand.and.stars") {
        // A wand from the lower left, a sparkle at its tip and two small ones about it.
        painter.setPen(QPen(color, pen.widthF() * 1.3, Qt::SolidLine, Qt::RoundCap));
        // The wand stops short of the sparkle: its end is at 0.58, 0.42, while the sparkle's side
        // curves in to about 0.66, 0.34, so a small gap keeps the two apart.
        painter.drawLine(at(0.1, 0.9), at(0.58, 0.42));
        fill(sparkle(at(0.72, 0.28), side * 0.2)
                 .united(sparkle(at(0.32, 0.16), side * 0.1))
                 .united(sparkle(at(0.88, 0.64), side * 0.1)));
        return true;
    }
    if (symbol == u"text.bubble") {
        outline(bubble(QRectF(at(0.06, 0.1), at(0.94, 0.68)), 0.3, side * 0.16));
        // Both lines of text use the pen that outline() has just set.
        painter.drawLine(at(0.26, 0.3), at(0.74, 0.3));
        painter.drawLine(at(0.26, 0.48), at(0.6, 0.48));
        return true;
    }
    if (symbol == u"bubble.left.and.bubble.right") {
        // Two bubbles talking: the back one on the right, the front one on the left over it.
        const QPainterPath front = bubble(QRectF(at(0.04, 0.36), at(0.64, 0.76)), 0.3, side * 0.12);
        QPainterPath back = bubble(QRectF(at(0.36, 0.08), at(0.96, 0.48)), 0.7, side * 0.12);
        // An area reaching a whole side beyond the symbol in each direction, so that taking the
        // front bubble out of it leaves everything else open for the back one.
        QPainterPath room;
        room.addRect(rect.adjusted(-side, -side, side, side));
        QPainterPathStroker gap;
        // Half of this width falls outside the front bubble, 1.25 strokes. Its own outline takes
        // up 0.5 of that, so 0.75 of a stroke stays clear between the two bubbles.
        gap.setWidth(pen.widthF() * 2.5);
        // The clip shuts out the front bubble and its margin, so it has to be gone again before
        // the front one is drawn.
        painter.save();
        painter.setClipPath(room.subtracted(front.united(gap.createStroke(front))));
        outline(back);
        painter.restore();
        outline(front);
        return true;
    }
    if (symbol == u"text.quote") {
        // An opening quotation mark before three lines of text.
        for (const double x : {0.1, 0.3}) {
            // Builds the round head of a mark and fills it at once. The marks start at 0.1 and
            // 0.3, and the second ends at about 0.445, before the text that begins at 0.52.
            fill([&] {
                QPainterPath mark;
                mark.addEllipse(at(x + 0.07, 0.3), side * 0.075, side * 0.075);
                return mark;
            }());
            // fill() has switched the pen off and set a solid brush; without these two calls the
            // tail would not be stroked but filled.
            painter.setPen(QPen(color, pen.widthF(), Qt::SolidLine, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            QPainterPath tail;
            tail.moveTo(at(x + 0.14, 0.3));
            tail.quadTo(at(x + 0.14, 0.46), at(x + 0.02, 0.5));
            painter.drawPath(tail);
        }
        painter.setPen(pen);
        painter.drawLine(at(0.52, 0.26), at(0.92, 0.26));
        painter.drawLine(at(0.52, 0.46), at(0.92, 0.46));
        // The lower two lines lie beneath the marks and can use the full width.
        painter.drawLine(at(0.1, 0.68), at(0.92, 0.68));
        painter.drawLine(at(0.1, 0.86), at(0.7, 0.86));
        return true;
    }
    if (symbol == u"hand.thumbsup") {
        // A fist with its thumb up, beside its cuff.
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The cuff is a box of its own; the hand begins at 0.32, which leaves a gap after the
        // cuff's edge at 0.24.
        painter.drawRoundedRect(QRectF(at(0.06, 0.46), at(0.24, 0.92)), side * 0.04, side * 0.04);
        QPainterPath hand;
        hand.moveTo(at(0.32, 0.48));
        hand.lineTo(at(0.48, 0.28));
        hand.lineTo(at(0.52, 0.1));
        // Rounds the tip of the thumb before the outline comes back down to the fist.
        hand.cubicTo(at(0.6, 0.04), at(0.7, 0.1), at(0.66, 0.24));
        hand.lineTo(at(0.62, 0.4));
        hand.lineTo(at(0.86, 0.4));
        // This curve and the next two bulge out to the right one below the other, as the folded
        // fingers.
        hand.cubicTo(at(0.96, 0.4), at(0.96, 0.52), at(0.88, 0.54));
        hand.cubicTo(at(0.96, 0.58), at(0.94, 0.7), at(0.86, 0.7));
        hand.cubicTo(at(0.92, 0.76), at(0.88, 0.88), at(0.8, 0.88));
        hand.lineTo(at(0.32, 0.88));
        hand.closeSubpath();
        painter.drawPath(hand);
        return true;
    }
    // Covers the whole family by prefix. The suffix decides the form: .fill fills the hand, .slash
    // adds a bar to the outline, and anything else is the plain outline.
    if (symbol.startsWith(u"hand.raised")) {
        const QPainterPath hand = raisedHand(at, side);
        if (symbol.endsWith(u".fill")) {
            fill(hand);
        } else {
            outline(hand);
        }
        if (symbol.endsWith(u".slash")) {
            // Slightly heavier than the outline, so that the bar stands out from the fingers it
            // crosses.
            painter.setPen(QPen(color, pen.widthF() * 1.2, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(at(0.08, 0.08), at(0.92, 0.92));
        }
        return true;
    }
    if (symbol == u"paintpalette.fill") {
        // A painter's palette: the board with its thumb hole and three dabs of paint cut out.
        QPainterPath board;
        board.addEllipse(QRectF(at(0.04, 0.1), at(0.96, 0.9)));
        // The holes are cut out of the board, not painted over it, so whatever lies behind the
        // symbol shows through and no background colour has to be known here.
        QPainterPath holes;
        holes.addEllipse(at(0.62, 0.66), side * 0.1, side * 0.1);
        for (const QPointF& dab : {at(0.26, 0.42), at(0.44, 0.26), at(0.68, 0.3)})
            holes.addEllipse(dab, side * 0.075, side * 0.075);
        fill(board.subtracted(holes));
        return true;
    }
    if (symbol == u"brain.head.profile") {
        // A head in profile, facing right, with a folded brain inside.
        QPainterPath head;
        // The path runs from the back of the neck over the skull and face to the front of the neck
        // and stays open, so no line closes off the neck.
        head.moveTo(at(0.3, 0.96));
        head.lineTo(at(0.3, 0.78));
        head.cubicTo(at(0.14, 0.68), at(0.1, 0.5), at(0.14, 0.34));
        head.cubicTo(at(0.2, 0.1), at(0.5, 0.0), at(0.7, 0.1));
        head.cubicTo(at(0.84, 0.18), at(0.86, 0.32), at(0.84, 0.42));
        head.lineTo(at(0.94, 0.58));
        head.lineTo(at(0.84, 0.62));
        head.lineTo(at(0.84, 0.74));
        head.cubicTo(at(0.84, 0.8), at(0.78, 0.82), at(0.66, 0.8));
        head.lineTo(at(0.66, 0.96));
        outline(head);
        QPainterPath brain;
        brain.moveTo(at(0.34, 0.46));
        brain.cubicTo(at(0.26, 0.42), at(0.3, 0.28), at(0.4, 0.3));
        brain.cubicTo(at(0.42, 0.2), at(0.56, 0.2), at(0.58, 0.28));
        brain.cubicTo(at(0.68, 0.26), at(0.72, 0.4), at(0.64, 0.44));
        brain.cubicTo(at(0.66, 0.54), at(0.5, 0.56), at(0.48, 0.48));
        brain.cubicTo(at(0.44, 0.54), at(0.34, 0.54), at(0.34, 0.46));
        // Stroked with the pen and the empty brush that outline() left behind for the head.
        painter.drawPath(brain);
        return true;
    }
    if (symbol == u"largecircle.fill.circle") {
        // The chosen radio mark, drawn as the settings' radio button is: a ring round a dot.
        const double radius = side / 2 - pen.widthF() / 2;
        // Half a stroke is taken off the radius so that the ring's outer edge touches the square
        // and does not pass it: side 22 with a stroke of 2 gives a ring of radius 10 and a dot of
        // radius 5.5.
        painter.setPen(QPen(color, pen.widthF()));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(rect.center(), radius, radius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(rect.center(), side * 0.25, side * 0.25);
        return true;
    }
    return false;
}

// The symbol drawn from simple shapes, for desktops whose icon theme lacks it.
void paintDrawn(QPainter& painter, const QRectF& box, const QString& symbol, const QColor& color)
{
    // Only the ending counts: largecircle.fill.circle has .fill in its middle and is not filled by
    // this rule.
    const bool filled = symbol.endsWith(QLatin1String(".fill"));
    // The shapes need a square, so the largest one that fits is centred in the box: a box of 30 by
    // 20 gives a side of 20 with 5 free on the left and right.
    const double side = std::min(box.width(), box.height());
    const QRectF rect(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // Scales with the symbol but stays thick enough to see when small: side 22 gives 2, side 11
    // would give 1 and is raised to 1.2.
    const double stroke = std::max(1.2, side / 11);
    // What lies on top of a filled shape is white, since the symbol's own colour would vanish in
    // it.
    const QColor mark = filled ? QColor(Qt::white) : color;
    QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Drawn in by half a stroke, because a pen paints on both sides of its line and would
    // otherwise pass the square's edge.
    const QRectF inner = rect.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);

    // Has to come before the circle at the end, which takes any other name starting with
    // exclamationmark and would put this one in a ring.
    if (symbol.startsWith(QLatin1String("exclamationmark.triangle"))) {
        QPainterPath triangle;
        triangle.moveTo(rect.center().x(), rect.top() + side * 0.06);
        triangle.lineTo(rect.right() - side * 0.02, rect.bottom() - side * 0.08);
        triangle.lineTo(rect.left() + side * 0.02, rect.bottom() - side * 0.08);
        triangle.closeSubpath();
        painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(filled ? QBrush(color) : Qt::NoBrush);
        painter.drawPath(triangle);
        // The bar and the dot come after the triangle, as they lie on its filling.
        painter.setPen(QPen(mark, stroke, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(
            QPointF(rect.center().x(), rect.top() + side * 0.36), QPointF(rect.center().x(), rect.top() + side * 0.62));
        painter.drawPoint(QPointF(rect.center().x(), rect.top() + side * 0.76));
        return;
    }

    if (symbol == QLatin1String("cpu") || symbol == QLatin1String("cpu.fill")) {
        // A chip: a rounded square with three pins on each side (icon themes have no processor).
        const QRectF chip(rect.left() + side * 0.22, rect.top() + side * 0.22, side * 0.56, side * 0.56);
        painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(filled ? QBrush(color) : Qt::NoBrush);
        painter.drawRoundedRect(chip, side * 0.08, side * 0.08);
        // Each pass draws one pin per side, from the chip's edge at 0.22 out to 0.06 and likewise
        // on the far sides. The three places are even about the middle and keep clear of the
        // rounded corners.
        for (const double along : {0.36, 0.5, 0.64}) {
            const double at = side * along;
            painter.drawLine(QPointF(rect.left() + at, rect.top() + side * 0.06),
                QPointF(rect.left() + at, rect.top() + side * 0.22));
            painter.drawLine(QPointF(rect.left() + at, rect.bottom() - side * 0.22),
                QPointF(rect.left() + at, rect.bottom() - side * 0.06));
            painter.drawLine(QPointF(rect.left() + side * 0.06, rect.top() + at),
                QPointF(rect.left() + side * 0.22, rect.top() + at));
            painter.drawLine(QPointF(rect.right() - side * 0.22, rect.top() + at),
                QPointF(rect.right() - side * 0.06, rect.top() + at));
        }
        // The chip is 0.56 of the side wide, so taking 0.14 from each edge leaves a core of 0.28,
        // half the chip.
        const QRectF core = chip.adjusted(side * 0.14, side * 0.14, -side * 0.14, -side * 0.14);
        painter.setPen(QPen(mark, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(core);
        return;
    }

    // Any name starting with doc. ends here, whatever follows. The sheets are equal in size, the
    // front one 0.16 further left and 0.2 lower than the back one.
    if (symbol.startsWith(QLatin1String("doc."))) {
        // Two sheets, the front one over the back one.
        const QRectF back(rect.left() + side * 0.3, rect.top() + side * 0.06, side * 0.56, side * 0.68);
        const QRectF front(rect.left() + side * 0.14, rect.top() + side * 0.26, side * 0.56, side * 0.68);
        painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(back, side * 0.1, side * 0.1);
        painter.setBrush(filled ? QBrush(color) : QBrush(Qt::transparent));
        painter.drawRoundedRect(front, side * 0.1, side * 0.1);
        return;
    }

    // Both helpers draw and return true on a match, so the first one to know the name ends the
    // search. Nearly all their names are compared whole: gearshape is found here, while
    // gearshape.fill goes on to the circle below.
    if (paintLineDrawing(painter, rect, symbol, QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)))
        return;
    if (paintPicture(painter, rect, symbol, QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)))
        return;

    // Compared whole and handled before the general circle, which would put a dot in the middle.
    if (symbol == QLatin1String("circle")) {
        // The empty radio mark: the outline alone.
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(inner);
        return;
    }

    // Everything else sits in a circle: filled with a white mark, or outlined.
    painter.setPen(filled ? Qt::NoPen : pen);
    painter.setBrush(filled ? QBrush(color) : Qt::NoBrush);
    // The filled disc has no pen and can use the whole square, while the outline needs the inset
    // one; both reach the same outer edge.
    painter.drawEllipse(filled ? rect : inner);
    painter.setPen(QPen(mark, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const auto at
        = [&rect, side](double x, double y) { return QPointF(rect.left() + side * x, rect.top() + side * y); };
    // The marks go by how the name starts, so checkmark, checkmark.circle.fill and
    // checkmark.shield all get the same tick.
    if (symbol.startsWith(QLatin1String("checkmark"))) {
        const QPointF check[] {at(0.3, 0.52), at(0.44, 0.66), at(0.7, 0.37)};
        painter.drawPolyline(check, 3);
    } else if (symbol.startsWith(QLatin1String("exclamationmark"))) {
        painter.drawLine(at(0.5, 0.27), at(0.5, 0.56));
        painter.drawPoint(at(0.5, 0.73));
    } else if (symbol.startsWith(QLatin1String("xmark"))) {
        painter.drawLine(at(0.34, 0.34), at(0.66, 0.66));
        painter.drawLine(at(0.66, 0.34), at(0.34, 0.66));
    } else if (symbol.startsWith(QLatin1String("pause"))) {
        painter.drawLine(at(0.41, 0.33), at(0.41, 0.67));
        painter.drawLine(at(0.59, 0.33), at(0.59, 0.67));
    } else {
        // The last resort for a name that nothing above knows: a dot, in white on the disc or in
        // the symbol's colour inside the ring. Without a pen its radius is exactly 0.12 of the
        // side.
        painter.setBrush(mark);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(rect.center(), side * 0.12, side * 0.12);
    }
}

} // namespace

// A window manager without a desktop environment leaves Qt on the bare "hicolor" theme, where no
// symbolic icon lives, and the offscreen platform searches only the program's own resources; the
// desktop's installed themes, Adwaita last, fill both gaps.
static void useInstalledIconThemes()
{
    // The initialiser of a static runs once, on the first symbol painted. It changes QIcon's
    // settings for the whole program, so other icons taken from a theme are affected too.
    static const bool done = [] {
        QStringList paths = QIcon::themeSearchPaths();
        // Collects every icons folder found under the system's and the user's data folders, not
        // just the first.
        const QStringList installed = QStandardPaths::locateAll(
            QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory);
        for (const QString& folder : installed) {
            // New folders go to the end and known ones are skipped, so the paths Qt already had
            // keep their precedence.
            if (!paths.contains(folder))
                paths.append(folder);
        }
        QIcon::setThemeSearchPaths(paths);
        const QString fallback = QIcon::fallbackThemeName();
        // A fallback theme that is already set to something else is respected. This has to come
        // before the check of the theme name, which borrows the fallback when no theme is set.
        if (fallback.isEmpty() || fallback == u"hicolor")
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        // Without any theme (the offscreen platform) Qt looks nowhere, not even in the fallback.
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QIcon::fallbackThemeName());
        // The value means nothing; it only gives the static something to hold.
        return true;
    }();
    Q_UNUSED(done);
}

QString iconName(const QString& symbol)
{
    // Gives an empty string for a symbol without an entry. A name returned here does not promise
    // that the current theme has the icon.
    return iconNames().value(symbol);
}

void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color)
{
    if (symbol.isEmpty())
        return;
    // Must run before the icon is looked up, as the search paths and theme names decide what
    // fromTheme() can find.
    useInstalledIconThemes();
    const QString name = iconName(symbol);
    // The icon is null when the symbol has no entry, and also when neither the theme nor its
    // fallback has that icon; both cases lead to the drawn shapes.
    const QIcon icon = name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
    // The drawing functions change pen, brush and render hints freely and do not put them back, so
    // the caller's painter is protected here for all of them.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (icon.isNull()) {
        paintDrawn(painter, rect, symbol, color);
    } else {
        // Symbolic icons are one colour on transparency: keep their shape, take our colour.
        const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // Asked for at the screen's pixel ratio to stay sharp: a 16 by 16 rect at ratio 2 calls
        // for 32 by 32 pixels.
        QPixmap pixmap = icon.pixmap(rect.size().toSize(), scale);
        QPainter tint(&pixmap);
        // SourceIn replaces the colour but multiplies by the opacity already there, so the empty
        // parts stay empty and a half-covered edge pixel becomes our colour at half strength.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pixmap.rect(), color);
        // The pixmap has to be released by its painter before it is drawn with the other one.
        tint.end();
        // The source rect is in the pixmap's own pixels, so all of it is scaled into the target,
        // even when the theme returned a size other than the one asked for.
        painter.drawPixmap(rect, pixmap, QRectF(pixmap.rect()));
    }
    painter.restore();
}

} // namespace scrivlet::SymbolImage
