#pragma once

#include "ui/Pill.h"

#include <QAbstractButton>

#include <optional>

namespace scrivlet {

// A pill that is a button ("Use it for" chips, memory suggestions): drawn as Pill draws it in its
// style, with an optional symbol, dimmed while pressed or disabled; the keyboard reaches and
// presses it (ui/KeyboardReach). A checkable one is checked only by its owner, never by a click.
// It repaints when the theme changes. Given less than its ideal width, it cuts its text with "…"
// (the whole of it in the tooltip and for screen readers).
class PillButton : public QAbstractButton
{
    Q_OBJECT

public:
    PillButton(
        const QString& text, PillStyle style, std::optional<QString> symbol = std::nullopt, QWidget* parent = nullptr);

    PillStyle style() const { return m_style; }

    QSize sizeHint() const override;
    // Room for the symbol and "…": narrower than its text, the pill cuts it.
    QSize minimumSizeHint() const override;

protected:
    void nextCheckState() override { }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PillStyle m_style;
    std::optional<QString> m_symbol;
};

} // namespace scrivlet
