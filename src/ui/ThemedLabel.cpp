/*
 * Colours a plain-text label through a callback, called at construction and on each
 * Theme::changed.
 */
#include "ui/ThemedLabel.h"

#include "ui/Theme.h"

namespace scrivlet {

ThemedLabel::ThemedLabel(const QString& text, const QFont& font, ColorSource color, QWidget* parent)
    : QLabel(parent)
    , m_color(std::move(color))
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    applyTheme();
    connect(&Theme::shared(), &Theme::changed, this, &ThemedLabel::applyTheme);
}

void ThemedLabel::applyTheme()
{
    // Starts from the label's present palette so that the roles not set here keep their colours.
    QPalette colors = palette();
    const QColor color = m_color();
    colors.setColor(QPalette::WindowText, color);
    colors.setColor(QPalette::Text, color);
    setPalette(colors);
}

} // namespace scrivlet
