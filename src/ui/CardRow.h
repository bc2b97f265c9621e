#pragma once

#include <QWidget>

class QHBoxLayout;

namespace scrivlet {

// One row of a Card: its content side by side (10 apart, padded 12 across and 9 up and down),
// and, only when asked, a divider line below it indented 12 from the leading edge. A row without
// a divider takes no extra height.
class CardRow : public QWidget
{
    Q_OBJECT

public:
    explicit CardRow(bool showDivider = false, QWidget* parent = nullptr);

    QHBoxLayout* content() const { return m_content; }
    // Shorthands for the usual row: widgets added in order, a stretch between text and control.
    CardRow* add(QWidget* widget, int stretch = 0);
    CardRow* addStretch();

    bool showsDivider() const { return m_showDivider; }
    void setShowDivider(bool show);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_content;
    bool m_showDivider;
};

} // namespace scrivlet
