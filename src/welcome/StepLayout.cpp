/*
 * Arranges a guide step from top to bottom: an optional symbol tile, the title and subtitle, the
 * step's content and a row of buttons. The buttons are not made here; each step adds its own to
 * the row from actions(). Title and subtitle can be replaced later, for pages whose wording
 * changes with their state.
 */
#include "welcome/StepLayout.h"

#include "ui/AccessibilityHidden.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/SymbolImage.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"
#include "welcome/WrappedText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

constexpr int subtitleWidth = 500;

// The step's symbol at 30 points in the accent, on a 64-point rounded square of the tint.
class SymbolTile : public QWidget
{
public:
    explicit SymbolTile(QString symbol)
        : m_symbol(std::move(symbol))
    {
        setFixedSize(64, 64);
        hideFromAccessibility(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), 18, 18);
        painter.fillPath(square, ThemePalettes::current().tintBackground.resolved());
        // The offset of 17 centres the symbol: (64 − 30) / 2.
        SymbolImage::paint(painter, QRectF(17, 17, 30, 30), m_symbol, PaletteColors::accent());
    }

private:
    QString m_symbol;
};

} // namespace

StepLayout::StepLayout(const std::optional<QString>& symbol, const QString& title, const QString& subtitle,
    QWidget* content, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 0, 40, 18);
    layout->setSpacing(16);
    // This spacer and the one below the content share the spare height, keeping at least 30 and
    // 10. The buttons come after the second one and so stay at the bottom.
    layout->addItem(new QSpacerItem(0, 30, QSizePolicy::Minimum, QSizePolicy::Expanding));
    if (symbol)
        layout->addWidget(new SymbolTile(*symbol), 0, Qt::AlignHCenter);

    auto* heading = new QVBoxLayout();
    heading->setSpacing(6);
    m_title = new ThemedLabel(title, systemFont(24, QFont::Bold), PaletteColors::ink);
    m_title->setAlignment(Qt::AlignHCenter);
    heading->addWidget(m_title, 0, Qt::AlignHCenter);
    m_subtitle = new ThemedLabel(subtitle, systemFont(13.5), PaletteColors::muted);
    m_subtitle->setAlignment(Qt::AlignHCenter);
    wrapWithin(m_subtitle, subtitleWidth);
    heading->addWidget(m_subtitle, 0, Qt::AlignHCenter);
    layout->addLayout(heading);

    // Adding the content to the layout makes this page its parent, so the page deletes it. Null
    // leaves just the heading and the buttons.
    if (content)
        layout->addWidget(content, 0, Qt::AlignHCenter);
    layout->addItem(new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_actions = new QHBoxLayout();
    m_actions->setSpacing(10);
    m_actions->setAlignment(Qt::AlignHCenter);
    layout->addLayout(m_actions);
}

void StepLayout::setTitle(const QString& title)
{
    m_title->setText(title);
}

void StepLayout::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
    // The wrapping is applied again because the new text may need a different number of lines.
    wrapWithin(m_subtitle, subtitleWidth);
}

} // namespace scrivlet
