/*
 * Paints the choices of the appearance settings by hand: a window sketch for a mode and a colour
 * swatch for a palette, both as checkable buttons. Each constructor first runs one shared setup,
 * which also registers the accessible interface. A click doesn't change the checked state, because
 * nextCheckState is empty: the owner has to listen for the click and call setChecked. Colours are
 * looked up at each paint and not kept, so a theme change needs only a repaint. The size functions
 * and the paint code work from the same constants and fonts and must be changed together.
 */
#include "settings/behaviour/AppearanceOptions.h"

#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/KeyboardReach.h"
#include "ui/SelectableButtonAccessible.h"
#include "ui/SemanticColors.h"
#include "ui/SymbolImage.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace scrivlet {

namespace {

// The first three constants lay out ModeOption, the last three ThemeOption. The insets inside the
// drawings, and the 59 that splits the Automatic sketch, are written out for these sizes and don't
// follow a change here.
constexpr QSizeF sketchSize(118, 76);
constexpr double ringMargin = 3;
constexpr double nameSpacing = 7;
constexpr double swatchHeight = 78;
constexpr double captionPaddingX = 10;
constexpr double captionPaddingY = 7;

// Takes six hex digits such as 0x30343B; fromRgb ignores the alpha byte, so the colour is opaque.
QColor rgb(quint32 value)
{
    return QColor::fromRgb(value);
}

// Works on its own copy of the colour. The opacity, from 0 to 1, replaces an alpha the colour
// already had and isn't multiplied with it.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// fillPath uses neither the painter's pen nor its brush, so callers needn't set or reset them
// around this call.
void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

// A radius of half the height makes the ends full half circles: a bar 40 by 4 gets a radius of 2.
void capsule(QPainter& painter, const QRectF& rect, const QColor& color)
{
    fillRounded(painter, rect, rect.height() / 2, color);
}

// Qt offers this factory objects of other classes too. Null for those lets Qt go on to its other
// ways of finding an interface.
QAccessibleInterface* optionAccessible(const QString&, QObject* object)
{
    if (object && (qobject_cast<ModeOption*>(object) || qobject_cast<ThemeOption*>(object)))
        return new SelectableButtonAccessible(static_cast<QWidget*>(object), QAccessible::Button);
    return nullptr;
}

void installAccessibility()
{
    // The initialiser of a static local runs on the first call only, so however many options are
    // made, the factory is installed once.
    static const bool installed = [] {
        QAccessible::installFactory(optionAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

void prepareOption(QAbstractButton& option)
{
    // Comes before the constructors set names, so the factory is in place when an option's
    // accessible interface is first asked for.
    installAccessibility();
    // Qt ignores setChecked on a button that isn't checkable, so the owner's marking of the stored
    // choice depends on this.
    option.setCheckable(true);
    // The window's focus ring shows the keyboard's focus around the whole option, apart from the
    // selected option's own accent ring or border.
    makeKeyboardReachable(&option);
    FocusRing::setGap(&option, 3);
    option.setCursor(Qt::PointingHandCursor);
    // With the option as the receiver, the connection ends when the option is destroyed, although
    // the shared theme lives on. qOverload picks the update that takes no arguments.
    QObject::connect(&Theme::shared(), &Theme::changed, &option, qOverload<>(&QWidget::update));
}

} // namespace

ModeOption::ModeOption(AppearanceMode mode, QWidget* parent)
    : QAbstractButton(parent)
    , m_mode(mode)
{
    prepareOption(*this);
    setText(name(mode));
    setAccessibleName(name(mode));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A value outside the three cases gives an empty string.
QString ModeOption::name(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::System:
        return QStringLiteral("Automatic");
    case AppearanceMode::Light:
        return QStringLiteral("Light");
    case AppearanceMode::Dark:
        return QStringLiteral("Dark");
    }
    return {};
}

QSize ModeOption::sizeHint() const
{
    // Measured in the heavier weight that paintEvent uses for a checked option, so checking one
    // neither cuts its name nor moves its neighbours. The width is at least 118 + 6 = 124; the
    // height is 76 + 6 + 7 = 89 plus one line of text, rounded up.
    const QFontMetricsF metrics(systemFont(12, QFont::DemiBold));
    const double width = std::max(sketchSize.width() + 2 * ringMargin, metrics.horizontalAdvance(text()));
    const double height = sketchSize.height() + 2 * ringMargin + nameSpacing + metrics.height();
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

// Draws with fixed offsets meant for a rectangle of sketchSize, and leaves the painter as it found
// it, so paintEvent can call it twice in a row for Automatic.
void ModeOption::paintSketch(QPainter& painter, const QRectF& rect, bool dark)
{
    painter.save();
    // The accent is the current theme's, but resolved for the look asked for. Without the explicit
    // appearance, the dark half of Automatic would get the accent of whatever look the program has
    // now.
    const QColor accent = ThemePalettes::current().accent.resolved(
        dark ? Appearance::Dark : Appearance::Light, Theme::shared().systemAccent());
    const QColor sidebar = rgb(dark ? 0x30343B : 0xE9ECF0);
    const QColor content = rgb(dark ? 0x24272C : 0xFFFFFF);
    const QColor title = rgb(dark ? 0xE6E8EB : 0x2A2F36);
    const QColor rows = rgb(dark ? 0x50555D : 0xC9CED5);

    QLinearGradient desktop(rect.topLeft(), rect.bottomRight());
    desktop.setColorAt(0, rgb(dark ? 0x2B3446 : 0xBFD9F2));
    desktop.setColorAt(1, rgb(dark ? 0x141A24 : 0x8FB6E0));
    painter.fillRect(rect, desktop);

    // In a sketch of 118 by 76 this leaves a window of 90 by 54: 30 for the sidebar and 60 for the
    // content.
    const QRectF window = rect.adjusted(14, 11, -14, -11);
    QPainterPath windowShape;
    windowShape.addRoundedRect(window, 4, 4);
    // The shadow is painted before the clip is set, since the clip would cut off the one pixel
    // that shows below the window.
    painter.fillPath(windowShape.translated(0, 1), QColor(0, 0, 0, 64));
    // Intersecting keeps the clip of the caller. Replacing it would let the dark sketch of
    // Automatic paint over the light half and past the rounded corners.
    painter.setClipPath(windowShape, Qt::IntersectClip);
    const QRectF side(window.left(), window.top(), 30, window.height());
    painter.fillRect(side, sidebar);
    painter.fillRect(QRectF(side.right(), window.top(), window.width() - 30, window.height()), content);

    const quint32 dots[] = {0xFF5F57, 0xFEBC2E, 0x28C840};
    // Dots 4 wide at steps of 6.5 leave gaps of 2.5: they start at 5, 11.5 and 18 and end at 22,
    // inside the sidebar's 30.
    double x = side.left() + 5;
    for (const quint32 dot : dots) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(rgb(dot));
        painter.drawEllipse(QRectF(x, side.top() + 5, 4, 4));
        x += 6.5;
    }
    // The rows start 15 below the window's top, under the dots. At steps of 8 they lie at 15, 23
    // and 31, and the last ends at 35 of 54.
    double y = side.top() + 5 + 4 + 2 + 4;
    fillRounded(painter, QRectF(side.left() + 5, y, 18, 4), 1.5, accent);
    fillRounded(painter, QRectF(side.left() + 5, y + 8, 14, 4), 1.5, rows);
    fillRounded(painter, QRectF(side.left() + 5, y + 16, 16, 4), 1.5, rows);

    const double left = side.right() + 6;
    y = window.top() + 6;
    fillRounded(painter, QRectF(left, y, 32, 4), 1.5, title);
    fillRounded(painter, QRectF(left, y + 8, 44, 3), 1.5, rows);
    fillRounded(painter, QRectF(left, y + 15, 36, 3), 1.5, rows);
    fillRounded(painter, QRectF(window.right() - 6 - 16, window.bottom() - 6 - 6, 16, 6), 2, accent);
    painter.restore();
}

void ModeOption::paintEvent(QPaintEvent*)
{
    const ThemePalette palette = ThemePalettes::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double outerWidth = sketchSize.width() + 2 * ringMargin;
    // Centres the sketch when the name or the layout makes the option wider than 124. At a width
    // of 140 the outer box starts at 8 and the sketch at 11.
    const QRectF outer((width() - outerWidth) / 2, 0, outerWidth, sketchSize.height() + 2 * ringMargin);
    const QRectF box = outer.adjusted(ringMargin, ringMargin, -ringMargin, -ringMargin);

    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    painter.save();
    painter.setClipPath(shape);
    // Dark and Light take one pass. Automatic paints the whole light sketch first, then the dark
    // one over it, clipped to the right half.
    if (m_mode == AppearanceMode::Dark) {
        paintSketch(painter, box, true);
    } else {
        paintSketch(painter, box, false);
        if (m_mode == AppearanceMode::System) {
            // 59 is half of the sketch's 118. Both passes use the same full box, so the two halves
            // join into one window.
            painter.setClipRect(QRectF(box.right() - 59, box.top(), 59, box.height()), Qt::IntersectClip);
            paintSketch(painter, box, true);
        }
    }
    // Lifts the clip before the outline is drawn: a stroke lies half outside its path, and the
    // clip would cut that half away.
    painter.restore();
    painter.setPen(QPen(withOpacity(palette.ink.resolved(), 0.12), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    if (isChecked()) {
        painter.setPen(QPen(palette.accent.resolved(), 3));
        painter.drawRoundedRect(outer.adjusted(-0.5, -0.5, 0.5, 0.5), 11, 11);
    }
    painter.setFont(systemFont(12, isChecked() ? QFont::DemiBold : QFont::Normal));
    painter.setPen(palette.ink.resolved());
    painter.drawText(QRectF(0, outer.bottom() + nameSpacing, width(), height() - outer.bottom() - nameSpacing),
        Qt::AlignHCenter | Qt::AlignTop, text());
}

ThemeOption::ThemeOption(ThemePalette palette, QWidget* parent)
    : QAbstractButton(parent)
    , m_palette(std::move(palette))
{
    prepareOption(*this);
    // Reads from m_palette, since the parameter has been moved from by now.
    setText(m_palette.name);
    setAccessibleName(m_palette.name + QStringLiteral(" theme, ") + m_palette.detail);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tells layouts to ask heightForWidth for the height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The width makes no difference, because neither caption line wraps. The height is 78 + 1 + 1 + 14
// = 94 plus the line heights of the two fonts, which must stay the fonts paintEvent draws with.
int ThemeOption::heightForWidth(int) const
{
    const double caption = QFontMetricsF(systemFont(12.5, QFont::DemiBold)).height() + 1
        + QFontMetricsF(systemFont(10.5)).height() + 2 * captionPaddingY;
    return int(std::ceil(swatchHeight + 1 + caption));
}

QSize ThemeOption::sizeHint() const
{
    return QSize(180, heightForWidth(180));
}

void ThemeOption::paintEvent(QPaintEvent*)
{
    const ThemePalette current = ThemePalettes::current();
    const ThemePalette& own = m_palette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the one-pixel outline drawn along this shape fills whole
    // pixels instead of straddling two.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 10, 10);
    painter.save();
    // Rounds the corners of both the swatch and the caption, which are filled as plain rectangles.
    painter.setClipPath(shape);

    // The swatch, in the palette's own colours.
    const QRectF swatch(0, 0, width(), swatchHeight);
    painter.fillRect(swatch, own.paper.resolved());
    const QRectF panel = swatch.adjusted(10, 10, -10, -10);
    fillRounded(painter, panel.translated(0, 1), 7, QColor(0, 0, 0, 15));
    fillRounded(painter, panel, 7, own.card.resolved());
    painter.setPen(QPen(own.line.resolved(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    // The height left is 78 - 20 - 16 = 42, and the three lines fill it exactly: 10 + 6 + 9 + 6 +
    // 11. A taller line or a wider gap needs a larger swatchHeight.
    const QRectF rows = panel.adjusted(8, 8, -8, -8);

    double y = rows.top();
    // Drops the pen of the panel's border, which would otherwise outline the circle.
    painter.setPen(Qt::NoPen);
    painter.setBrush(own.sky.resolved());
    painter.drawEllipse(QRectF(rows.left(), y + 1, 8, 8));
    capsule(painter, QRectF(rows.left() + 12, y + 3, 40, 4), withOpacity(own.ink.resolved(), 0.8));
    const QRectF chip(rows.right() - 30, y, 30, 10);
    capsule(painter, chip, own.tintBackground.resolved());
    capsule(painter, QRectF(chip.center().x() - 9, chip.center().y() - 1.5, 18, 3), own.tintText.resolved());

    y += 10 + 6;
    double x = rows.left();
    capsule(painter, QRectF(x, y + 2.5, 18, 4), withOpacity(own.muted.resolved(), 0.5));
    x += 18 + 3;
    // This colour comes from the semantic colours and not from the palette shown, unlike the rest
    // of the swatch.
    capsule(painter, QRectF(x, y + 2.5, 14, 4), withOpacity(SemanticColors::dangerText.resolved(), 0.75));
    x += 14 + 3;
    // x moves on by each bar and a gap of 3, so the line takes 18 + 3 + 14 + 3 + 26 + 3 + 16 = 83.
    // The bars beside this box sit 2.5 lower, to be centred on its height of 9.
    const QRectF inserted(x, y, 26, 9);
    fillRounded(painter, inserted, 2, own.insertionBackground.resolved());
    capsule(
        painter, QRectF(inserted.center().x() - 9, inserted.center().y() - 1.5, 18, 3), own.insertionText.resolved());
    x += 26 + 3;
    capsule(painter, QRectF(x, y + 2.5, 16, 4), withOpacity(own.muted.resolved(), 0.5));

    y += 9 + 6;
    capsule(painter, QRectF(rows.left(), y + 3.5, 46, 4), withOpacity(own.muted.resolved(), 0.5));
    const QRectF prominent(rows.right() - 30, y, 30, 11);
    const QRectF plain(prominent.left() - 4 - 22, y, 22, 11);
    fillRounded(painter, plain, 3, own.card.resolved());
    painter.setPen(QPen(own.line.resolved(), 1));
    painter.drawRoundedRect(plain.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.setPen(Qt::NoPen);
    fillRounded(painter, prominent, 3, own.accent.resolved());

    // The divider and the caption, in the current palette.
    painter.fillRect(QRectF(0, swatchHeight, width(), 1), current.line.resolved());
    const QRectF caption(0, swatchHeight + 1, width(), height() - swatchHeight - 1);
    painter.fillRect(caption, current.card.resolved());
    // A checked option gives up 20 more on the right for the mark. At a width of 180 the texts end
    // at 150 and the mark runs from 156 to 170.
    const QRectF texts = caption.adjusted(
        captionPaddingX, captionPaddingY, -captionPaddingX - (isChecked() ? 20 : 0), -captionPaddingY);
    const QFont nameFont = systemFont(12.5, QFont::DemiBold);
    painter.setFont(nameFont);
    painter.setPen(current.ink.resolved());
    const double nameHeight = QFontMetricsF(nameFont).height();
    painter.drawText(
        QRectF(texts.left(), texts.top(), texts.width(), nameHeight), Qt::AlignLeft | Qt::AlignTop, own.name);
    const QFont detailFont = systemFont(10.5);
    painter.setFont(detailFont);
    painter.setPen(current.muted.resolved());
    // The detail is shortened to the width left beside the mark, so checking an option can shorten
    // it further.
    painter.drawText(QRectF(texts.left(), texts.top() + nameHeight + 1, texts.width(), texts.height()),
        Qt::AlignLeft | Qt::AlignTop, QFontMetricsF(detailFont).elidedText(own.detail, Qt::ElideRight, texts.width()));
    if (isChecked())
        SymbolImage::paint(painter, QRectF(caption.right() - captionPaddingX - 14, caption.center().y() - 7, 14, 14),
            QStringLiteral("checkmark.circle.fill"), own.accent.resolved());
    // Ends the clip and also brings back the painter's first brush, which is none. With the brush
    // still set, the border below would fill the whole card.
    painter.restore();

    if (isChecked()) {
        painter.setPen(QPen(own.accent.resolved(), 2));
        // A two-pixel pen one pixel in from the edge stays wholly inside the widget, so no side of
        // the border is cut.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9.5, 9.5);
    } else {
        painter.setPen(QPen(current.line.resolved(), 1));
        painter.drawPath(shape);
    }
}

} // namespace scrivlet
