#pragma once

#include <QTimer>
#include <QWidget>

#include <optional>

namespace scrivlet {

// A thin progress bar: the share done in the accent colour on a grey track, or, while the total is
// not known, a busy stripe that moves along it.
class LinearProgress : public QWidget
{
    Q_OBJECT

public:
    explicit LinearProgress(double width, QWidget* parent = nullptr);

    // From 0 to 1; none: busy.
    void setFraction(std::optional<double> fraction);
    const std::optional<double>& fraction() const { return m_fraction; }
    bool isBusy() const { return !m_fraction.has_value(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateTimer();

    double m_width;
    std::optional<double> m_fraction = 0.0;
    QTimer m_timer;
    int m_step = 0;
};

} // namespace scrivlet
