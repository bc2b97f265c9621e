#pragma once

#include <QWidget>

namespace scrivlet {

// The rounded background the toast, preview and palette draw themselves in: the current palette's
// card colour over a frosted backdrop, a faint inner edge, and a 1-point clear margin around it.
// Where a compositor draws translucent windows the card lets the desktop show through a little;
// without one it is opaque and the window is cut to the rounded shape.
class PanelChrome : public QWidget
{
    Q_OBJECT

public:
    PanelChrome(double cornerRadius, QWidget* content, QWidget* parent = nullptr);

    double cornerRadius() const { return m_cornerRadius; }
    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF cardRect() const;
    void updateWindowShape();

    double m_cornerRadius;
    QWidget* m_content;
    bool m_translucent = false;
};

} // namespace scrivlet
