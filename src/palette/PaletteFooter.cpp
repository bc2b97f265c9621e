/*
 * Builds the whole footer row once, in the constructor, and afterwards only paints. Each hint
 * measures and draws itself with the same font and the same lead width, so the size it asks the
 * layout for is the size its text needs. Size policies settle who yields when the row is narrow:
 * the hints and the pill are fixed, except the remember hint, which may shrink and then cuts its
 * own text. The footer itself paints just the band behind its children.
 */
#include "palette/PaletteFooter.h"

#include "palette/PanelBand.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/Pill.h"
#include "ui/SymbolImage.h"
#include "ui/ThemePalette.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace scrivlet {

namespace {

constexpr double partSpacing = 4;

QFont footerFont()
{
    return systemFont(11);
}

// A symbol (or a key's glyph where the symbol has no icon) and a few muted words, cut at the end
// when the row is short of room.
class FooterHint : public QWidget
{
public:
    FooterHint(QString symbol, QString glyph, QString text, QWidget* parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
        , m_glyph(std::move(glyph))
        , m_text(std::move(text))
    {
        setAccessibleName(m_text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Both sides are rounded up to whole pixels: rounding 60.2 down to 60 would leave too little
    // room and cut the text even in a wide row.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(footerFont());
        return {int(std::ceil(leadWidth() + metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height()))};
    }
    QSize minimumSizeHint() const override
    {
        // The policy set on the hint decides here. A fixed hint never goes below its full size;
        // with another policy the minimum width is 0, so the layout can squeeze it and painting
        // elides the words.
        return sizePolicy().horizontalPolicy() == QSizePolicy::Fixed ? sizeHint() : QSize(0, sizeHint().height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor muted = PaletteColors::muted();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(footerFont());
        painter.setPen(muted);
        const QFontMetricsF metrics(footerFont());
        const double side = symbolSide();
        // The glyph wins where both are given, so the arrows hint draws “↑↓” and its symbol name
        // goes unused. The remember hint has no glyph and gets its symbol painted.
        if (!m_glyph.isEmpty()) {
            painter.drawText(QRectF(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, m_glyph);
        } else if (!m_symbol.isEmpty()) {
            SymbolImage::paint(painter, QRectF(0, (height() - side) / 2, side, side), m_symbol, muted);
        }
        const double x = leadWidth();
        painter.drawText(QRectF(x, 0, width() - x + 1, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            metrics.elidedText(m_text, Qt::ElideRight, std::max(0.0, width() - x)));
    }

private:
    // 11 * 1.15 is 12.65, rounded up to 13, so the words after a symbol start at 13 + 4 = 17.
    static double symbolSide() { return std::ceil(11 * 1.15); }
    // Used for both measuring and painting, which must agree. It is 0 with neither glyph nor
    // symbol, so “esc to close” starts at the left edge.
    double leadWidth() const
    {
        if (!m_glyph.isEmpty())
            return QFontMetricsF(footerFont()).horizontalAdvance(m_glyph) + partSpacing;
        return m_symbol.isEmpty() ? 0 : symbolSide() + partSpacing;
    }

    QString m_symbol;
    QString m_glyph;
    QString m_text;
};

} // namespace

PaletteFooter::PaletteFooter(const std::optional<EngineDescription>& engine, double cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(14);
    layout->addWidget(
        new FooterHint(QStringLiteral("arrow.up.arrow.down"), QStringLiteral("↑↓"), QStringLiteral("to choose"), this));
    layout->addWidget(new FooterHint(QStringLiteral("return"), QStringLiteral("↩"), QStringLiteral("to run"), this));
    layout->addWidget(new FooterHint(QString(), QString(), QStringLiteral("esc to close"), this));
    auto* remember
        = new FooterHint(QStringLiteral("brain.head.profile"), QString(), QStringLiteral("remember …"), this);
    // The first to give way when the engine's name is long.
    remember->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    remember->setToolTip(QStringLiteral("Type “remember” and a sentence to save it to your memory"));
    m_rememberHint = remember;
    layout->addWidget(remember, 0);
    layout->addSpacing(8);
    // The stretch takes up the spare width, which pushes the pill to the right edge.
    layout->addStretch(1);
    if (engine) {
        const bool onThisComputer
            = engine->kind == EngineDescription::Kind::Local || engine->kind == EngineDescription::Kind::OnDevice;
        m_pill = new Pill(engine->shortName + QStringLiteral(" · ") + engine->place,
            onThisComputer ? PillStyle::Green : PillStyle::Accent, true, std::nullopt, this);
        m_pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->addWidget(m_pill);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PaletteFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor footer = ThemePalettes::current().footer.resolved();
    // Replaces the theme colour's own alpha, so the band lets some of what lies beneath show
    // through.
    footer.setAlphaF(0.7f);
    paintPanelBand(painter, QRectF(rect()), PanelEdge::Bottom, m_cornerRadius, footer);
}

} // namespace scrivlet
