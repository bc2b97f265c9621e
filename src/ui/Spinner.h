#pragma once

#include <QWidget>

class QTimer;

namespace scrivlet {

// A small spinning progress indicator: spokes fading behind the one that leads, turning while
// shown.
class Spinner : public QWidget
{
    Q_OBJECT

public:
    static constexpr int spokes = 8;

    explicit Spinner(double side, QWidget* parent = nullptr);

    // One frame of the spinner, `step` (0 … spokes − 1) naming the leading spoke.
    static void paint(QPainter& painter, QPointF centre, double radius, int step, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
    int m_step = 0;
};

} // namespace scrivlet
