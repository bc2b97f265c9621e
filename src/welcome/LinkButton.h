#pragma once

#include <QAbstractButton>

namespace scrivlet {

// A button drawn as a link: its text in the accent colour, underlined while the pointer is over
// it, faded while disabled. Never wraps or cuts its text.
class LinkButton : public QAbstractButton
{
    Q_OBJECT

public:
    LinkButton(const QString& text, double points, QWidget* parent = nullptr);

    // Quiet: the muted colour and never underlined, for a way out that should not draw the eye.
    void setQuiet(bool quiet);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double m_points;
    bool m_hovered = false;
    bool m_quiet = false;
};

} // namespace scrivlet
