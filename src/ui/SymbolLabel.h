#pragma once

#include <QWidget>

#include <functional>

namespace scrivlet {

// A symbol followed by a text, both in one colour of the theme: a fact in a row ("timer 1.2 s"),
// a note with its sign. The text is plain whatever it holds and stays on one line unless wrapping
// is asked for, cut at its end with "…" when the line is given less than its width; screen readers
// get the text alone.
class SymbolLabel : public QWidget
{
    Q_OBJECT

public:
    using ColorSource = std::function<QColor()>;

    SymbolLabel(QString symbol, QString text, const QFont& font, ColorSource color, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QString text() const { return m_text; }
    void setText(const QString& text);
    void setWordWrap(bool wrap);
    // On one line, the text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double symbolSide() const;
    QRectF textRect(double width) const;

    QString m_symbol;
    QString m_text;
    ColorSource m_color;
    bool m_wrap = false;
};

} // namespace scrivlet
