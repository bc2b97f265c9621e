/*
 * Wraps Fusion and takes over the geometry and painting of scroll bars, the painting of horizontal
 * sliders and two details of combo boxes; the rest goes on to QProxyStyle. Qt asks pixelMetric()
 * for sizes, subControlRect() for the parts of a control and the draw methods for the picture.
 * Scroll bar painting gets its thumb from the same subControlRect(), so the thumb seen and the
 * thumb grabbed agree. Colours are read from the current palette at each paint, so the style keeps
 * no theme state.
 */
#include "ui/ThemedStyle.h"

#include "ui/FocusColor.h"
#include "ui/ThemePalette.h"

#include <QComboBox>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QStyleOptionMenuItem>
#include <QStyleOptionSlider>

#include <algorithm>

namespace scrivlet {

namespace {

constexpr int scrollBarThickness = 12;
// Taken off both long sides of the thumb: a bar 12 thick shows a thumb 6 thick.
constexpr int thumbInset = 3;
constexpr int minimumThumb = 28;
constexpr int sliderHandle = 16;
constexpr double sliderGroove = 4;

// The width Fusion leaves a menu row's text: the row less its check column, margins and right
// border, and a little more to be sure.
int menuTextRoom(const QStyleOptionMenuItem& item)
{
    // The check column is at least 21 wide. A row 200 wide and 24 high with no icon or shortcut
    // has max(18, 0, 21) = 21, which leaves 200 − 21 − 9 − 15 = 155 for the text.
    const int checkColumn = std::max({int(item.rect.height() * 0.79), item.maxIconWidth, 21});
    constexpr int frameAndMargins = 2 + 3 + 4;
    constexpr int rightBorder = 15;
    return item.rect.width() - checkColumn - frameAndMargins - rightBorder - item.reservedShortcutWidth;
}

bool isScrollable(const QStyleOptionSlider& bar)
{
    return bar.maximum > bar.minimum;
}

} // namespace

// QProxyStyle takes ownership of the Fusion instance created here.
ThemedStyle::ThemedStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{ }

// The active thumb differs in opacity alone, 0.9 against 0.62, so how it looks also depends on the
// background beneath it.
QColor ThemedStyle::scrollThumbColor(bool active)
{
    QColor thumb = ThemePalettes::current().muted.resolved();
    thumb.setAlphaF(active ? 0.9f : 0.62f);
    return thumb;
}

void ThemedStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // For a row of a combo box's list Qt passes the combo box itself as the widget; rows of
    // ordinary menus fail this test and are drawn uncut.
    if (element == CE_MenuItem && item && qobject_cast<const QComboBox*>(widget)) {
        const QFontMetrics metrics(item->font);
        const int room = menuTextRoom(*item);
        if (metrics.horizontalAdvance(item->text) > room) {
            // The option belongs to the caller and is const, so the shortened text goes into a
            // copy.
            QStyleOptionMenuItem cut = *item;
            cut.text = metrics.elidedText(item->text, Qt::ElideRight, room);
            QProxyStyle::drawControl(element, &cut, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

int ThemedStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return scrollBarThickness;
    case PM_ScrollBarSliderMin:
        return minimumThumb;
    case PM_SliderThickness:
    case PM_SliderLength:
    case PM_SliderControlThickness:
        // 16 + 2 = 18 leaves a pixel on each side of the handle, which the shadow, drawn one pixel
        // lower, uses below it.
        return sliderHandle + 2;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int ThemedStyle::styleHint(
    StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const
{
    // A click beside the thumb moves it there, as the desktop's own scroll bars do.
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
        return true;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// Splits a scroll bar along its length into the page area before the thumb, the thumb, and the
// page area after it, with no gap or overlap. With length 200, values 0 to 300 and a page step of
// 100, the thumb is 200 × 100 / 400 = 50 long; at value 150 it starts at 75, leaving 75 on either
// side.
QRect ThemedStyle::subControlRect(
    ComplexControl control, const QStyleOptionComplex* option, SubControl subControl, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const QRect area = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? area.width() : area.height();
    // Widened before subtracting, since the distance between two int limits may not fit an int.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int thumbLength = length;
    // Without a range the thumb keeps the full length and starts at 0, which also avoids dividing
    // by zero when the page step is 0.
    if (range > 0) {
        thumbLength = int(qint64(length) * bar->pageStep / (range + bar->pageStep));
        // std::clamp needs its lower bound to be no greater than the upper one, so on a bar
        // shorter than 28 the minimum shrinks to the bar's length.
        thumbLength = std::clamp(thumbLength, std::min(minimumThumb, length), length);
    }
    const int start = range > 0 ? sliderPositionFromValue(
                          bar->minimum, bar->maximum, bar->sliderPosition, length - thumbLength, bar->upsideDown)
                                : 0;
    // Parts span the full thickness of the bar, so the margin beside the drawn thumb can be
    // grabbed too.
    const auto span = [&](int from, int size) {
        return horizontal ? QRect(area.x() + from, area.y(), size, area.height())
                          : QRect(area.x(), area.y() + from, area.width(), size);
    };
    QRect result;
    switch (subControl) {
    case SC_ScrollBarGroove:
        result = area;
        break;
    case SC_ScrollBarSlider:
        result = span(start, thumbLength);
        break;
    case SC_ScrollBarSubPage:
        result = span(0, start);
        break;
    case SC_ScrollBarAddPage:
        result = span(start + thumbLength, length - start - thumbLength);
        break;
    default:
        // No arrow buttons.
        return {};
    }
    // Mirrors horizontal bars in right-to-left layouts: in a bar 200 wide, a thumb of 50 at 20
    // moves to 130. Vertical parts are as wide as the area and stay where they are.
    return visualRect(bar->direction, area, result);
}

void ThemedStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    if (control == CC_ScrollBar) {
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            // Returning without painting leaves the bar blank; Fusion must not be called here, or
            // its trough would appear.
            if (!isScrollable(*bar))
                return;
            const bool active
                = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_MouseOver | State_Sunken));
            QRectF thumb = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
            thumb = bar->orientation == Qt::Horizontal ? thumb.adjusted(2, thumbInset, -2, -thumbInset)
                                                       : thumb.adjusted(thumbInset, 2, -thumbInset, -2);
            const double radius = std::min(thumb.width(), thumb.height()) / 2;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            // The state is tested again without the sub-control, so the thumb stays strong while
            // the bar is pressed, whichever part is reported active.
            painter->setBrush(scrollThumbColor(active || (bar->state & State_Sunken)));
            painter->drawRoundedRect(thumb, radius, radius);
            painter->restore();
            return;
        }
    }
    if (control == CC_Slider) {
        // Vertical sliders fail this test and fall through to Fusion at the end.
        if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
            slider && slider->orientation == Qt::Horizontal) {
            const ThemePalette palette = ThemePalettes::current();
            const QRect handle = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
            const QRect groove = subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
            // QRect::center() is a whole pixel; the half moves the line to the middle of that
            // pixel.
            const double middle = handle.center().y() + 0.5;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            if (!(slider->state & State_Enabled))
                painter->setOpacity(0.45);
            painter->setPen(Qt::NoPen);
            const QRectF line(groove.left(), middle - sliderGroove / 2, groove.width(), sliderGroove);
            painter->setBrush(palette.line.resolved());
            painter->drawRoundedRect(line, sliderGroove / 2, sliderGroove / 2);
            QRectF filled = line;
            // The filled part ends under the middle of the handle, which is painted later and
            // covers the join; right to left it grows from the other end.
            if (slider->direction == Qt::RightToLeft)
                filled.setLeft(handle.center().x());
            else
                filled.setRight(handle.center().x());
            painter->setBrush(palette.accent.resolved());
            painter->drawRoundedRect(filled, sliderGroove / 2, sliderGroove / 2);
            const QPointF centre(handle.center().x() + 0.5, middle);
            QColor shadow(Qt::black);
            shadow.setAlphaF(0.25f);
            painter->setBrush(shadow);
            painter->drawEllipse(centre + QPointF(0, 1), sliderHandle / 2.0, sliderHandle / 2.0);
            painter->setPen(QPen(Qt::white, 2));
            painter->setBrush(palette.accent.resolved());
            // A radius of 7 with a pen 2 wide puts the white ring between 6 and 8, so the handle
            // measures 16 across.
            painter->drawEllipse(centre, sliderHandle / 2.0 - 1, sliderHandle / 2.0 - 1);
            if (slider->state & State_HasFocus) {
                painter->setPen(QPen(focusMarkColor(), 2));
                painter->setBrush(Qt::NoBrush);
                // The focus ring covers radii 9 to 11 and leaves one pixel clear around the white
                // ring.
                painter->drawEllipse(centre, sliderHandle / 2.0 + 2, sliderHandle / 2.0 + 2);
            }
            painter->restore();
            return;
        }
    }
    if (control == CC_ComboBox && (option->state & State_HasFocus)) {
        // The window's focus ring marks a pop-up button; Fusion's own outline would be a second,
        // fainter mark inside it.
        if (const auto* comboBox = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            QStyleOptionComboBox unfocused = *comboBox;
            unfocused.state &= ~State_HasFocus;
            QProxyStyle::drawComplexControl(control, &unfocused, painter, widget);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

} // namespace scrivlet
