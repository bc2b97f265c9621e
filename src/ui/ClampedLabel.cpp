/*
 * Keeps a whole text and shows as much of it as fits in a set number of lines. linesAt does the
 * cutting both for the height a layout asks for and for the lines clamp puts in the label, so the
 * two agree at a given width. A resize or a new text clamps again from the whole text, since the
 * shown one may already be cut.
 */
#include "ui/ClampedLabel.h"

#include "ui/ClampedText.h"
#include "ui/PlainText.h"

#include <QFontMetricsF>

#include <cmath>

namespace scrivlet {

ClampedLabel::ClampedLabel(QString text, int maxLines, const QFont& font, ColorSource color, QWidget* parent)
    : ThemedLabel(text, font, std::move(color), parent)
    , m_fullText(std::move(text))
    , m_maxLines(maxLines)
{
    setAccessibleName(m_fullText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList ClampedLabel::linesAt(int width) const
{
    return clampedLines(m_fullText, font(), std::max(1, width), m_maxLines);
}

int ClampedLabel::heightForWidth(int width) const
{
    const qsizetype lines = std::max<qsizetype>(1, linesAt(width).size());
    return int(std::ceil(lines * QFontMetricsF(font()).lineSpacing()));
}

QSize ClampedLabel::sizeHint() const
{
    // A text 900 pixels wide asks for 360, where it needs at least three lines; with maxLines 2
    // the height is two line spacings.
    const int width = int(std::ceil(std::min(QFontMetricsF(font()).horizontalAdvance(m_fullText), 360.0)));
    return QSize(width, heightForWidth(width));
}

QSize ClampedLabel::minimumSizeHint() const
{
    return QSize(40, int(std::ceil(QFontMetricsF(font()).lineSpacing())));
}

void ClampedLabel::setFullText(const QString& text)
{
    if (text == m_fullText)
        return;
    m_fullText = text;
    setAccessibleName(m_fullText);
    clamp();
    updateGeometry();
}

void ClampedLabel::clamp()
{
    const QStringList lines = linesAt(width());
    const QString shown = lines.join(u'\n');
    if (shown != text())
        setText(shown);
    setToolTip(shown == m_fullText ? QString() : plainToolTip(m_fullText));
}

void ClampedLabel::resizeEvent(QResizeEvent* event)
{
    clamp();
    ThemedLabel::resizeEvent(event);
}

} // namespace scrivlet
