#pragma once

#include <QAbstractButton>

#include <functional>

namespace scrivlet {

// A button drawn as a short text, with an optional symbol after it, in one colour of the theme: a
// link ("Get a key ↗") or a quiet action beside a heading ("Clear…"). 11.5 points; the keyboard
// reaches it with Tab, and a dotted line under it shows its focus.
class TextButton : public QAbstractButton
{
    Q_OBJECT

public:
    using ColorSource = std::function<QColor()>;

    TextButton(const QString& text, const QString& symbol, ColorSource color, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    ColorSource m_color;
};

} // namespace scrivlet
