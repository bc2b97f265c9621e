/*
 * Draws the card that lists the memories a draft would bring along. The constructor builds the
 * heading, the container for the lines and the warning once; show then replaces the lines and
 * updates the rest from the matches and the switch state it is given. The card keeps no copy of
 * the matches, so the accessors for tests read their answers back from the widgets, finding the
 * lines' parts by object name.
 */
#include "settings/memory/MemoryPreviewCard.h"

#include "settings/memory/MemoryTexts.h"
#include "ui/ClampedLabel.h"
#include "ui/Fonts.h"
#include "ui/Pill.h"
#include "ui/SemanticColors.h"
#include "ui/SymbolImage.h"
#include "ui/SymbolLabel.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"
#include "ui/Tiles.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace scrivlet {
namespace {

// Passed to the labels as a function and not as a colour: each call reads the palette in force at
// that moment.
QColor ink()
{
    return ThemePalettes::current().ink.resolved();
}

QColor muted()
{
    return ThemePalettes::current().muted.resolved();
}

} // namespace

MemoryPreviewCard::MemoryPreviewCard(QWidget* parent)
    : Card(12, parent)
{
    setAccessibleName(QStringLiteral("Draft preview"));
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    auto* sign = new Tile(14, [](QPainter& painter, const QRectF& rect) {
        SymbolImage::paint(
            painter, rect, QStringLiteral("sparkle.magnifyingglass"), ThemePalettes::current().accent.resolved());
    });
    header->addWidget(sign);
    m_heading = new ThemedLabel(QString(), systemFont(12.5, QFont::DemiBold), ink);
    m_heading->setWordWrap(true);
    header->addWidget(m_heading, 1);
    header->addWidget(new ThemedLabel(QStringLiteral("Found on this computer"), systemFont(11), muted));
    layout->addLayout(header);

    auto* lines = new QWidget();
    m_lines = new QVBoxLayout(lines);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(8);
    layout->addWidget(lines);

    m_warning = new SymbolLabel(QStringLiteral("pause.circle"),
        QStringLiteral("Memory is switched off, so nothing is used right now."), systemFont(11.5),
        [] { return SemanticColors::warningText.resolved(); });
    layout->addWidget(m_warning);
    addRow(column);
    // Comes last because show uses the heading, the lines and the warning, which have no value
    // before they are made above.
    show({}, true);
}

// Hides QWidget::show, so the card is shown and hidden through setVisible.
void MemoryPreviewCard::show(const QList<MemoryRanker::Match>& matches, bool memoryOn)
{
    m_heading->setText(MemoryTexts::previewHeading(matches.size()));
    // takeAt hands over the layout item but not its widget's deletion, so both are deleted.
    // Deleting at once, not later, keeps old lines out of findChildren.
    while (QLayoutItem* item = m_lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const MemoryRanker::Match& match : matches) {
        auto* line = new QWidget();
        line->setObjectName(QStringLiteral("previewLine"));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* tile = new IconTile(memoryKindSymbol(match.item.kind), memoryKindColour(match.item.kind), 18);
        row->addWidget(tile, 0, Qt::AlignVCenter);
        auto* text = new ClampedLabel(match.item.text, 2, systemFont(12.5), ink);
        text->setObjectName(QStringLiteral("previewText"));
        row->addWidget(text, 1);
        row->addSpacing(6);
        const MemoryRanker::Reason reason = match.reason;
        auto* pill = new Pill(MemoryRanker::reasonLabel(reason),
            reason == MemoryRanker::Reason::Related ? PillStyle::Accent : PillStyle::Gray, false);
        pill->setObjectName(QStringLiteral("previewReason"));
        row->addWidget(pill);
        m_lines->addWidget(line);
    }
    // Hides the container and not the layout, so an empty list leaves no gap under the heading.
    m_lines->parentWidget()->setVisible(!matches.isEmpty());
    m_warning->setVisible(!memoryOn);
}

QString MemoryPreviewCard::heading() const
{
    return m_heading->text();
}

QStringList MemoryPreviewCard::lineTexts() const
{
    QStringList texts;
    for (const ClampedLabel* label : findChildren<ClampedLabel*>(QStringLiteral("previewText")))
        texts.append(label->fullText());
    return texts;
}

QStringList MemoryPreviewCard::reasons() const
{
    QStringList texts;
    for (const Pill* pill : findChildren<Pill*>(QStringLiteral("previewReason")))
        texts.append(pill->text());
    return texts;
}

// isHidden tells the warning's own state, even while the card or the window isn't on screen.
bool MemoryPreviewCard::showsWarning() const
{
    return !m_warning->isHidden();
}

} // namespace scrivlet
