#include "palette/StreamingText.h"

#include "palette/ColorOpacity.h"
#include "ui/Fonts.h"
#include "ui/ThemePalette.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace scrivlet {

namespace {

constexpr double lineSpacing = 4;
const QString caret = QStringLiteral(" ▍");

QFont textFont()
{
    return systemFont(13.5);
}

} // namespace

StreamingText::StreamingText(QWidget* parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StreamingText::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

double StreamingText::layOut(QTextLayout& layout, double width) const
{
    // Line breaks of the reply are kept as line separators, which QTextLayout breaks at.
    QString shown = m_text + caret;
    shown.replace(u'\n', QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(textFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const ThemePalette palette = ThemePalettes::current();
    QTextCharFormat text;
    text.setForeground(withOpacity(palette.ink.resolved(), 0.85));
    QTextCharFormat mark;
    mark.setForeground(palette.accent.resolved());
    const int caretStart = int(shown.size() - caret.size());
    layout.setFormats({{0, caretStart, text}, {caretStart, int(caret.size()), mark}});
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        line.setPosition({0, y});
        y += line.height() + lineSpacing;
    }
    layout.endLayout();
    return std::max(0.0, y - lineSpacing);
}

int StreamingText::heightForWidth(int width) const
{
    QTextLayout layout;
    return int(std::ceil(layOut(layout, width)));
}

QSize StreamingText::sizeHint() const
{
    const int width = 400;
    return QSize(width, heightForWidth(width));
}

void StreamingText::paintEvent(QPaintEvent*)
{
    QTextLayout layout;
    layOut(layout, width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    layout.draw(&painter, QPointF(0, 0));
}

} // namespace scrivlet
