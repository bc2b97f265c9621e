#pragma once

#include "ui/ThemeColor.h"

#include <QWidget>

#include <optional>

class QPainter;

namespace scrivlet {

// The four looks of a state pill, each a text colour on a background colour.
enum class PillStyle { Green, Accent, Gray, Orange };

ThemeColor pillForeground(PillStyle style);
ThemeColor pillBackground(PillStyle style);

// A small capsule that names a state ("On", "Default", a count): an optional dot, an optional
// symbol and the text, on one line. A text longer than the room given is cut with "…", never
// wrapped. The text is drawn as plain text whatever it holds.
class Pill : public QWidget
{
    Q_OBJECT

public:
    explicit Pill(QString text, PillStyle style = PillStyle::Gray, bool dot = false,
        std::optional<QString> symbol = std::nullopt, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    PillStyle style() const { return m_style; }
    void setStyle(PillStyle style);
    bool hasDot() const { return m_dot; }
    void setDot(bool dot);
    const std::optional<QString>& symbol() const { return m_symbol; }
    // The text as drawn at the current width: whole, or its start and "…".
    QString shownText() const;

    // The ideal size: the parts, 4 apart, padded 8 across and 3 up and down.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Draws a pill of these parts into `rect` (its ideal size or narrower), for views that paint
    // their rows themselves.
    static void paint(QPainter& painter, const QRectF& rect, const QString& text, PillStyle style, bool dot,
        const std::optional<QString>& symbol);
    static QSizeF idealSize(const QString& text, bool dot, const std::optional<QString>& symbol);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    PillStyle m_style;
    bool m_dot;
    std::optional<QString> m_symbol;
};

} // namespace scrivlet
