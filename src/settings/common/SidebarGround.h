#pragma once

#include <QWidget>

namespace scrivlet {

// The opaque ground of a column beside a window's content (the settings sidebar, the list of
// recent fixes): a shade off the palette's paper, with a hairline in its line colour along the
// trailing edge.
class SidebarGround : public QWidget
{
    Q_OBJECT

public:
    explicit SidebarGround(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace scrivlet
