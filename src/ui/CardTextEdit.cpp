#include "ui/CardTextEdit.h"

#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace scrivlet {

CardTextEdit::CardTextEdit(
    const QString& accessibleName, double points, int minimumHeight, int maximumHeight, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_minimumHeight(minimumHeight)
    , m_maximumHeight(std::max(minimumHeight, maximumHeight))
{
    setFont(systemFont(points));
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    // Lines wrap at the field's width, a word longer than a line too: nothing to scroll sideways.
    // (The editor would keep a sideways scroll bar from a wider width it once had, over the last
    // line.)
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAccessibleName(accessibleName);
    FocusRing::ringWhileFocused(this);
    document()->setDocumentMargin(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyTheme();
    connect(&Theme::shared(), &Theme::changed, this, &CardTextEdit::applyTheme);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
        [this] { updateGeometry(); });
}

void CardTextEdit::applyTheme()
{
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, PaletteColors::ink());
    setPalette(colors);
}

int CardTextEdit::fittingHeight() const
{
    // The wrapped lines at the width the text has now, laid out here line by line as the editor
    // does: the editor itself lays out only the lines in view, so its own count falls short once
    // some are out of sight.
    const double margin = document()->documentMargin();
    const double pageWidth = document()->textWidth() > 0 ? document()->textWidth() : viewport()->width();
    const double width = pageWidth - 2 * margin - cursorWidth();
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(wordWrapMode());
    const double lineHeight = QFontMetricsF(font()).height();
    double textHeight = 2 * margin;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (width <= 0) {
            textHeight += lineHeight;
            continue;
        }
        QTextLayout layout(block.text(), font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            textHeight += line.height();
        }
        layout.endLayout();
    }
    const QMargins margins = contentsMargins();
    const int height = int(std::ceil(textHeight)) + margins.top() + margins.bottom() + 2;
    return std::clamp(height, m_minimumHeight, m_maximumHeight);
}

QSize CardTextEdit::sizeHint() const
{
    return QSize(QPlainTextEdit::sizeHint().width(), fittingHeight());
}

QSize CardTextEdit::minimumSizeHint() const
{
    return QSize(QPlainTextEdit::minimumSizeHint().width(), fittingHeight());
}

void CardTextEdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    // Another width wraps the text into another number of lines. Below its greatest height the
    // field shows all of its text, so only there may it have a scroll bar of its own.
    setVerticalScrollBarPolicy(height() >= m_maximumHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    updateGeometry();
}

} // namespace scrivlet
