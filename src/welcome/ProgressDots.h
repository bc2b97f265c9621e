#pragma once

#include <QWidget>

namespace scrivlet {

// The guide's progress: one capsule per step, 6 apart; the current one 18 × 7 in the accent, the
// others 7 × 7 in the line colour. Screen readers get the row as one element, "Step 3 of 5".
class ProgressDots : public QWidget
{
    Q_OBJECT

public:
    ProgressDots(int count, QWidget* parent = nullptr);

    // 0 … count − 1.
    void setCurrent(int index);
    int current() const { return m_current; }

    static QString label(int index, int count);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count;
    int m_current = 0;
};

} // namespace scrivlet
