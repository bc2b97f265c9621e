#pragma once

#include <QProxyStyle>

namespace scrivlet {

// The program's style: Fusion, with the stock controls that Fusion draws too faintly on the
// theme's colours drawn in them instead. A scroll bar is a rounded thumb in the muted colour
// (darker under the pointer and while dragged) on no trough and without arrow buttons, and draws
// nothing while there is nothing to scroll; a slider is a line in the line colour, filled with the
// accent up to a round accent handle ringed in white. A pop-up button draws no focus of its own:
// the window's `FocusRing` rings it; its list cuts a row too long for it with "…".
class ThemedStyle : public QProxyStyle
{
    Q_OBJECT

public:
    ThemedStyle();

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
        const QWidget* widget = nullptr) const override;
    int pixelMetric(
        PixelMetric metric, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
        QStyleHintReturn* returnData = nullptr) const override;

    // The thumb's colour: `active` under the pointer or while dragged.
    static QColor scrollThumbColor(bool active);
};

} // namespace scrivlet
