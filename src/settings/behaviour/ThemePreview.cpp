/*
 * Builds a fixed sample panel from the program's own widgets and paints the surfaces behind them.
 * The constructor stacks header, divider, diff, divider and footer in one layout; the footer and
 * the dividers are plain widgets that only reserve space. `paintEvent` reads their geometry and
 * fills those places with the current palette, so the backgrounds follow the layout without
 * positions of their own.
 */
#include "settings/behaviour/ThemePreview.h"

#include "engines/ProviderCatalog.h"
#include "model/TextDiff.h"
#include "ui/AccentButton.h"
#include "ui/DiffText.h"
#include "ui/Fonts.h"
#include "ui/Logo.h"
#include "ui/Pill.h"
#include "ui/Switch.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"
#include "ui/Tiles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

constexpr double cornerRadius = 10;

QColor muted()
{
    return ThemePalettes::current().muted.resolved();
}

// Looks the provider up by its id in the catalogue and returns a copy; without a match the result
// is a default-constructed definition, so the header is still built.
ProviderDefinition anthropic()
{
    for (const ProviderDefinition& provider : providerCatalog()) {
        if (provider.id == QLatin1String("anthropic"))
            return provider;
    }
    return {};
}

} // namespace

const TextDiff& ThemePreview::sampleDiff()
{
    // Made on the first call and kept until the program ends, so the returned reference stays
    // valid for its callers.
    static const TextDiff diff(QStringLiteral("their going to the meting tmrw, can you send the notes?"),
        QStringLiteral("They’re going to the meeting tomorrow. Can you send the notes?"));
    return diff;
}

ThemePreview::ThemePreview(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Theme preview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(14, 10, 14, 10);
    header->setSpacing(8);
    header->addWidget(new Logo(20));
    // The colour is given as a function, like `muted` below, and not as a colour fixed at
    // construction.
    header->addWidget(new ThemedLabel(QStringLiteral("Fix spelling & grammar"), systemFont(13, QFont::DemiBold),
        [] { return ThemePalettes::current().ink.resolved(); }));
    header->addStretch(1);
    const ProviderDefinition provider = anthropic();
    header->addWidget(new ProviderTile(provider.logo, provider.letter, provider.colorHex, 16));
    header->addWidget(new Pill(QStringLiteral("Claude Haiku 5.5 · Anthropic"), PillStyle::Accent, true));
    layout->addLayout(header);

    // The object name is what `paintEvent` finds these lines by: without it they would keep their
    // one pixel of height but show no colour.
    const auto divider = [] {
        auto* line = new QWidget();
        line->setFixedHeight(1);
        line->setAutoFillBackground(false);
        line->setObjectName(QStringLiteral("divider"));
        return line;
    };
    layout->addWidget(divider());
    auto* diff = new DiffText(sampleDiff(), true, 13.5);
    auto* diffBox = new QVBoxLayout();
    diffBox->setContentsMargins(14, 14, 14, 14);
    diffBox->addWidget(diff);
    layout->addLayout(diffBox);
    layout->addWidget(divider());

    m_footer = new QWidget();
    auto* footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(14, 10, 14, 10);
    footer->setSpacing(10);
    footer->addWidget(new ThemedLabel(QStringLiteral("4 fixes · 0.4 s"), systemFont(11.5), muted));
    m_sound = new Switch(QStringLiteral("Play a sound"));
    m_sound->setMini(true);
    m_sound->setChecked(true);
    auto* soundLabel = new ThemedLabel(QStringLiteral("Play a sound"), systemFont(11.5), muted);
    soundLabel->setBuddy(m_sound);
    footer->addWidget(m_sound);
    footer->addWidget(soundLabel);
    footer->addStretch(1);
    auto* copy = new AccentButton(QStringLiteral("Copy"), false);
    copy->setAccessibleName(QStringLiteral("Copy"));
    auto* replace = new AccentButton(QStringLiteral("Replace"), true);
    replace->setTrailingSymbol(QStringLiteral("return"));
    replace->setAccessibleName(QStringLiteral("Replace"));
    footer->addWidget(copy);
    footer->addWidget(replace);
    layout->addWidget(m_footer);
}

void ThemePreview::paintEvent(QPaintEvent*)
{
    const ThemePalette palette = ThemePalettes::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, a pen 1 wide centred on the outline covers whole pixels: at a
    // width of 100 the path runs from 0.5 to 99.5 and the border fills the outermost pixels.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.fillPath(shape, palette.card.resolved());
    // The clip cuts the footer's square lower corners to the rounded shape.
    painter.save();
    painter.setClipPath(shape);
    // The footer and the dividers are direct children, so their geometry is already in this
    // widget's coordinates.
    painter.fillRect(m_footer->geometry(), palette.footer.resolved());
    for (const QWidget* line : findChildren<QWidget*>(QStringLiteral("divider")))
        painter.fillRect(line->geometry(), palette.line.resolved());
    // The clip has to go before the border is drawn, since the outer half of the pen lies outside
    // the shape and would be cut off.
    painter.restore();
    painter.setPen(QPen(palette.line.resolved(), 1));
    painter.drawPath(shape);
}

} // namespace scrivlet
