/*
 * Paints the path of a fix as three nodes with arrows between them and a capsule with the promise
 * below. The stores' signals all lead to refresh(), which reads the state afresh and hands each
 * node its symbol and texts; the nodes then repaint. Colors are looked up while painting, so a
 * theme change needs no more than an update(). What is painted is invisible to screen readers, so
 * the nodes and the capsule also carry their text as an accessible name, which nodeTexts() reads
 * back.
 */
#include "settings/memory/PrivacyFlow.h"

#include "engines/LocalModelStore.h"
#include "engines/ProviderStore.h"
#include "memory/HistoryStore.h"
#include "model/Preferences.h"
#include "settings/memory/PrivacyTexts.h"
#include "shell/AppState.h"
#include "ui/AccessibilityHidden.h"
#include "ui/Fonts.h"
#include "ui/SemanticColors.h"
#include "ui/SymbolImage.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace scrivlet {
namespace {

// Shared by Node's size hint and its painting, which have to agree or the subtitle would be cut
// off at the bottom.
constexpr double squareSide = 36;
constexpr double squareRadius = 10;
constexpr double nodeSpacing = 5;

QFont titleFont()
{
    return systemFont(12, QFont::DemiBold);
}

QFont subtitleFont()
{
    return systemFont(11);
}

// The arrow between two steps; screen readers skip it.
class Arrow : public QWidget
{
public:
    Arrow()
    {
        setFixedSize(16, int(squareSide));
        hideFromAccessibility(this);
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centers a 13 pixel symbol in the 16 by 36 widget: 1.5 from the left and (36 - 13) / 2 =
        // 11.5 from the top.
        SymbolImage::paint(painter, QRectF(1.5, (height() - 13) / 2.0, 13, 13), QStringLiteral("arrow.right"),
            ThemePalettes::current().accent.resolved());
    }
};

// "0 bytes of your text sent to Scrivlet. Ever." on a green capsule.
class Promise : public QWidget
{
public:
    Promise()
    {
        setFont(systemFont(13, QFont::DemiBold));
        setAccessibleName(text());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

    // One source for the accessible name, the measured width and the painted text, so that the
    // three cannot drift apart.
    static QString text() { return QStringLiteral("0 bytes of your text sent to Scrivlet. Ever."); }

    QSize sizeHint() const override
    {
        // The width is left padding 14, symbol 14, gap 6, the text and right padding 14.
        // paintEvent() repeats these numbers, so change them in both places. The 14 added to the
        // height leaves 7 above and below the text.
        const QFontMetricsF metrics(font());
        return QSize(int(std::ceil(14 + 14 + 6 + metrics.horizontalAdvance(text()) + 14)),
            int(std::ceil(metrics.height() + 14)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        const QRectF shape(rect());
        // A radius of half the height turns the short sides into half circles.
        capsule.addRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        painter.fillPath(capsule, SemanticColors::successBackground.resolved());
        const QColor color = SemanticColors::successText.resolved();
        SymbolImage::paint(
            painter, QRectF(14, (height() - 14) / 2.0, 14, 14), QStringLiteral("checkmark.shield.fill"), color);
        painter.setPen(color);
        painter.setFont(font());
        // The text starts at 14 + 14 + 6 = 34, just past the symbol and its gap, and the 34 taken
        // off the width is the same sum.
        painter.drawText(QRectF(14 + 14 + 6, 0, width() - 34, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

} // namespace

// One step: its symbol on a tinted square, a title and a subtitle, each on one line. Read by
// screen readers as one element.
class PrivacyFlow::Node : public QWidget
{
public:
    explicit Node(QString symbol)
        : m_symbol(std::move(symbol))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

    // The accessible name joins title and subtitle with a comma, as in "Your selection, in Mail".
    // It keeps the full texts even where painting has to shorten them.
    void setTexts(const QString& symbol, const QString& title, const QString& subtitle)
    {
        m_symbol = symbol;
        m_title = title;
        m_subtitle = subtitle;
        setAccessibleName(title + QStringLiteral(", ") + subtitle);
        updateGeometry();
        update();
    }

    // The height adds up what paintEvent() stacks: the square, a gap, the title line, a gap and
    // the subtitle line. It depends on the fonts and not on the texts, so the three nodes are
    // equally high.
    QSize sizeHint() const override
    {
        const double height = squareSide + nodeSpacing + QFontMetricsF(titleFont()).height() + nodeSpacing
            + QFontMetricsF(subtitleFont()).height();
        return QSize(120, int(std::ceil(height)));
    }

    // Nodes may shrink to half their preferred width, where long texts are elided, but not in
    // height, as both lines have to fit.
    QSize minimumSizeHint() const override { return QSize(60, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemePalette palette = ThemePalettes::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centered across the node: at a width of 120 the square starts at (120 - 36) / 2 = 42.
        const QRectF square((width() - squareSide) / 2, 0, squareSide, squareSide);
        QPainterPath path;
        path.addRoundedRect(square, squareRadius, squareRadius);
        painter.fillPath(path, palette.tintBackground.resolved());
        const double symbol = 17;
        SymbolImage::paint(painter, QRectF(square.center() - QPointF(symbol / 2, symbol / 2), QSizeF(symbol, symbol)),
            m_symbol, palette.accent.resolved());

        // `top` runs down the node: 36 + 5 = 41 for the title, then past the title's height and
        // another gap for the subtitle.
        double top = squareSide + nodeSpacing;
        const QFontMetricsF titleMetrics(titleFont());
        painter.setFont(titleFont());
        painter.setPen(palette.ink.resolved());
        painter.drawText(QRectF(0, top, width(), titleMetrics.height()), Qt::AlignCenter,
            titleMetrics.elidedText(m_title, Qt::ElideRight, width()));
        top += titleMetrics.height() + nodeSpacing;
        const QFontMetricsF subtitleMetrics(subtitleFont());
        painter.setFont(subtitleFont());
        painter.setPen(palette.muted.resolved());
        painter.drawText(QRectF(0, top, width(), subtitleMetrics.height()), Qt::AlignCenter,
            subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, width()));
    }

private:
    QString m_symbol;
    QString m_title;
    QString m_subtitle;
};

// The nodes are made without a parent and become children of this widget once the layout holding
// them joins `column`. They have to exist before the closing refresh(), which writes to all three.
PrivacyFlow::PrivacyFlow(AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_selection(new Node(QStringLiteral("text.quote")))
    , m_engine(new Node(QStringLiteral("cpu")))
    , m_result(new Node(QStringLiteral("checkmark")))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* steps = new QHBoxLayout();
    steps->setSpacing(10);
    // Equal stretch shares the spare width among the nodes, while the arrows keep their fixed
    // size.
    steps->addWidget(m_selection, 1);
    steps->addWidget(new Arrow());
    steps->addWidget(m_engine, 1);
    steps->addWidget(new Arrow());
    steps->addWidget(m_result, 1);
    column->addLayout(steps);
    column->addWidget(new Promise(), 0, Qt::AlignHCenter);

    // With `this` as the receiver, each connection ends when the widget is destroyed. refresh()
    // takes no arguments, so signals of differing signatures can share it.
    const auto follow = [this](auto* sender, auto signal) { connect(sender, signal, this, &PrivacyFlow::refresh); };
    // The history names the app in the outer nodes. The other signals cover the preferences,
    // providers and local models that the engine node may depend on.
    follow(&state.history(), &HistoryStore::recordsChanged);
    follow(&state.prefs(), &Preferences::changed);
    follow(&state.providers(), &ProviderStore::savedKeysChanged);
    follow(&state.providers(), &ProviderStore::configsChanged);
    follow(&state.providers(), &ProviderStore::customIDsChanged);
    follow(&state.providers(), &ProviderStore::reachableServersChanged);
    follow(&state.models(), &LocalModelStore::statesChanged);
    follow(&state.models(), &LocalModelStore::customModelsChanged);
    refresh();
}

QStringList PrivacyFlow::nodeTexts() const
{
    return {m_selection->accessibleName(), m_engine->accessibleName(), m_result->accessibleName()};
}

// Rewrites all three nodes whichever store has changed, so no signal needs handling of its own.
// The same app name goes into the first and last node, which keeps the two ends of the picture in
// step.
void PrivacyFlow::refresh()
{
    const QString app = PrivacyTexts::lastFixAppName(m_state.history().records());
    m_selection->setTexts(QStringLiteral("text.quote"), QStringLiteral("Your selection"), QStringLiteral("in ") + app);
    const PrivacyTexts::EngineNode engine = PrivacyTexts::engineNode(m_state);
    m_engine->setTexts(engine.symbol, engine.title, engine.subtitle);
    m_result->setTexts(QStringLiteral("checkmark"), QStringLiteral("Fixed text"), QStringLiteral("back in ") + app);
}

} // namespace scrivlet
