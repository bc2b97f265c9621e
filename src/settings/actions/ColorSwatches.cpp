/*
 * Shows a row of round colour buttons and reports a click as a colour string. A click does not
 * check a button: the owner hears `picked` and answers with setSelection(), which sets the checked
 * state that the painting reads.
 */
#include "settings/actions/ColorSwatches.h"

#include "settings/actions/ChoiceButton.h"
#include "ui/FocusRing.h"
#include "ui/KeyboardReach.h"
#include "ui/ThemePalette.h"

#include <QHBoxLayout>
#include <QPainter>

namespace scrivlet {

namespace {

class Swatch : public ChoiceButton
{
public:
    explicit Swatch(const QString& colorHex)
        : ChoiceButton(QStringLiteral("Color ") + colorHex, QSize(18, 18))
        , m_color(QLatin1Char('#') + colorHex)
    {
        FocusRing::setRound(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = QRectF(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(circle);
        if (isChecked()) {
            // A 2-point ring whose outer edge sits 2 points inside the swatch.
            painter.setPen(QPen(Qt::white, 2));
            painter.setBrush(Qt::NoBrush);
            // The pen is centred on its path. Inset by 3, the path is 12 points across and the
            // 2-point stroke covers the band from 2 to 4 points inside the edge.
            painter.drawEllipse(circle.adjusted(3, 3, -3, -3));
        }
    }

private:
    QColor m_color;
};

} // namespace

ColorSwatches::ColorSwatches(const QStringList& colors, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (const QString& color : colors) {
        auto* swatch = new Swatch(color);
        // The object name holds the colour without `#`, the form setSelection() compares with. The
        // comparison is exact, including upper and lower case.
        swatch->setObjectName(color);
        connect(swatch, &QAbstractButton::clicked, this, [this, color] { emit picked(color); });
        layout->addWidget(swatch);
        m_buttons.append(swatch);
    }
    layout->addStretch(1);
    makeArrowGroup(m_buttons);
}

void ColorSwatches::setSelection(const QString& colorHex)
{
    // Goes through the whole row so that the previous choice is unchecked too. setChecked() does
    // not emit clicked(), hence no `picked`.
    for (QAbstractButton* button : m_buttons)
        button->setChecked(button->objectName() == colorHex);
}

} // namespace scrivlet
