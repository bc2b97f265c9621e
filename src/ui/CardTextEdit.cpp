#include "ui/CardTextEdit.h"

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
    setAccessibleName(accessibleName);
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
    // The wrapped lines at the width the text has now; before the first layout, one line a block.
    double lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        lines += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    const double textHeight = lines * QFontMetricsF(font()).lineSpacing() + 2 * document()->documentMargin();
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
    // Another width wraps the text into another number of lines.
    updateGeometry();
}

} // namespace scrivlet
