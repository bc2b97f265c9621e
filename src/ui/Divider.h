#pragma once

#include <QWidget>

namespace scrivlet {

// A horizontal hairline as wide as its place, in the palette's line colour at `opacity`.
class Divider : public QWidget
{
    Q_OBJECT

public:
    explicit Divider(double opacity = 1.0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_opacity;
};

} // namespace scrivlet
