#pragma once

#include <QWidget>

class QVBoxLayout;

namespace scrivlet {

// A rounded box (radius 10) in the palette's card colour with a 1-point border in its line
// colour, grouping rows stacked directly on each other. Settings panes give no padding and let
// each CardRow pad itself.
class Card : public QWidget
{
    Q_OBJECT

public:
    explicit Card(double padding = 0, QWidget* parent = nullptr);

    // Appends a row (any widget) below the others.
    void addRow(QWidget* row);
    QVBoxLayout* rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_rows;
};

} // namespace scrivlet
