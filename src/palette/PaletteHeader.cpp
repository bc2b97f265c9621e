/*
 * The constructor settles the symbol, lead and snippet from the capture, the refusal or neither,
 * with a capture winning over a refusal; sizing and painting then work from those strings alone.
 * Painting runs from left to right, and each part gets the width the one before it left. The lead
 * is therefore served first, and the snippet is cut or dropped when the row is narrow.
 */
#include "palette/PaletteHeader.h"

#include "palette/PaletteRows.h"
#include "palette/PanelBand.h"
#include "ui/Fonts.h"
#include "ui/PlainText.h"
#include "ui/SemanticColors.h"
#include "ui/SymbolImage.h"
#include "ui/ThemePalette.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace scrivlet {

namespace {

constexpr double paddingAcross = 16;
constexpr double paddingDown = 8;
constexpr double partSpacing = 6;

QFont leadFont()
{
    return systemFont(12);
}

QFont snippetFont()
{
    return systemFont(12, QFont::DemiBold);
}

double symbolSide()
{
    // 12 * 1.15 is 13.8, rounded up to 14. The size hint and the painting both rely on this value.
    return std::ceil(12 * 1.15);
}

} // namespace

PaletteHeader::PaletteHeader(const std::optional<TextCapture>& capture, const std::optional<CaptureRefusal>& refusal,
    double cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_hasCapture(capture.has_value())
    , m_cornerRadius(cornerRadius)
{
    if (capture) {
        m_symbol = QStringLiteral("text.quote");
        m_lead = (capture->wholeField ? QStringLiteral("Whole field in %1:") : QStringLiteral("Selected in %1:"))
                     .arg(capture->appName);
        m_snippet = QStringLiteral("“") + PaletteRows::shortText(capture->text) + QStringLiteral("”");
        // Qt shows a tool tip that looks like HTML as rich text, and both the app's name and the
        // captured text come from outside, hence the plain form.
        setToolTip(plainToolTip(m_lead + QLatin1Char(' ') + m_snippet));
    } else if (refusal) {
        // The text was selected, but may not be read (a password), or reading it would have cost
        // the user's clipboard or reached another window: the reason, as the fix by a shortcut
        // gives it.
        m_symbol = refusal->symbol;
        m_lead = refusal->reason;
    } else {
        m_symbol = QStringLiteral("text.cursor");
        m_lead = QStringLiteral("Nothing selected. Select some text first, then open quick actions again.");
    }
    setAccessibleName(m_snippet.isEmpty() ? m_lead : m_lead + QLatin1Char(' ') + m_snippet);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize PaletteHeader::sizeHint() const
{
    const double line
        = std::max({QFontMetricsF(leadFont()).height(), QFontMetricsF(snippetFont()).height(), symbolSide()});
    // The fixed part is 2 * 16 + 14 + 6 = 52 pixels; the lead's width and, if there is a snippet,
    // another gap and its width come on top.
    const double width = 2 * paddingAcross + symbolSide() + partSpacing
        + QFontMetricsF(leadFont()).horizontalAdvance(m_lead)
        + (m_snippet.isEmpty() ? 0 : partSpacing + QFontMetricsF(snippetFont()).horizontalAdvance(m_snippet));
    return {int(std::ceil(width)), int(std::ceil(line + 2 * paddingDown))};
}

// A minimum width of 0 keeps a long app name or capture from forcing the panel wider, since
// painting elides both. The height is kept.
QSize PaletteHeader::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void PaletteHeader::paintEvent(QPaintEvent*)
{
    const ThemePalette palette = ThemePalettes::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF area(rect());
    QColor tint = palette.tintBackground.resolved();
    tint.setAlphaF(0.45f);
    paintPanelBand(painter, area, PanelEdge::Top, m_cornerRadius, tint);

    const double side = symbolSide();
    double x = paddingAcross;
    const double middle = area.center().y();
    // A refusal and an empty selection both get the warning colour.
    const QColor symbolColor = m_hasCapture ? palette.accent.resolved() : SemanticColors::warning.resolved();
    SymbolImage::paint(painter, QRectF(x, middle - side / 2, side, side), m_symbol, symbolColor);
    x += side + partSpacing;

    const double right = area.width() - paddingAcross;
    const QFontMetricsF leadMetrics(leadFont());
    const QString lead = leadMetrics.elidedText(m_lead, Qt::ElideRight, std::max(0.0, right - x));
    painter.setFont(leadFont());
    painter.setPen(palette.muted.resolved());
    painter.drawText(
        QRectF(x, 0, right - x, area.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lead);
    // Advances by the lead as drawn, after any cut, so the snippet follows it directly.
    x += leadMetrics.horizontalAdvance(lead) + partSpacing;

    // Past this check right - x is above 0, so the snippet's width needs no clamp as the lead's
    // did.
    if (m_snippet.isEmpty() || x >= right)
        return;
    const QFontMetricsF snippetMetrics(snippetFont());
    painter.setFont(snippetFont());
    painter.setPen(palette.ink.resolved());
    painter.drawText(QRectF(x, 0, right - x, area.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        snippetMetrics.elidedText(m_snippet, Qt::ElideRight, right - x));
}

} // namespace scrivlet
