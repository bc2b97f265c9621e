#pragma once

#include <QAbstractButton>

#include <functional>

namespace scrivlet {

// A borderless button that is only a symbol, optionally on a filled circle: the preview's close
// button, its show-changes toggle and the own-words run button. Colours are asked for each time it
// paints, so a new palette or look shows at once. It never takes the keyboard focus: the panel's
// keys stay with the panel.
class SymbolButton : public QAbstractButton
{
    Q_OBJECT

public:
    using ColorSource = std::function<QColor()>;

    SymbolButton(const QString& symbol, double symbolSize, QSize frame, ColorSource symbolColor,
        ColorSource circleColor = {}, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);

    QSize sizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_symbolSize;
    QSize m_frame;
    ColorSource m_symbolColor;
    ColorSource m_circleColor;
};

} // namespace scrivlet
