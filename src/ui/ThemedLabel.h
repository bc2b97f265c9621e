#pragma once

#include <QLabel>

#include <functional>

namespace scrivlet {

// A label of plain text (never read as markup) in a colour of the theme, taken again whenever the
// theme changes.
class ThemedLabel : public QLabel
{
    Q_OBJECT

public:
    using ColorSource = std::function<QColor()>;

    ThemedLabel(const QString& text, const QFont& font, ColorSource color, QWidget* parent = nullptr);

private:
    void applyTheme();

    ColorSource m_color;
};

} // namespace scrivlet
