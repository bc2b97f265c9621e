/*
 * Lays out a title over a wrapping subtitle, with room for one replaceable widget after them. The
 * constructor and later callers place that widget through the same setter, and the text getters
 * read back from the labels.
 */
#include "ui/PaneHeader.h"
#include "ui/PaletteColors.h"

#include "ui/Fonts.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace scrivlet {

PaneHeader::PaneHeader(const QString& title, const QString& subtitle, QWidget* accessory, QWidget* parent)
    : QWidget(parent)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 4);
    m_layout->setSpacing(12);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    m_title = new ThemedLabel(title, systemFont(20, QFont::Bold), [] { return PaletteColors::ink(); });
    m_title->setAccessibleName(title);
    m_subtitle = new ThemedLabel(subtitle, systemFont(12.5), [] { return PaletteColors::muted(); });
    m_subtitle->setWordWrap(true);
    m_subtitle->setAccessibleName(subtitle);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_layout->addLayout(texts, 1);
    m_layout->addSpacing(8);
    // Comes last because the setter appends to the layout: the accessory lands after the texts and
    // the gap.
    setAccessory(accessory);
}

QString PaneHeader::title() const
{
    return m_title->text();
}

QString PaneHeader::subtitle() const
{
    return m_subtitle->text();
}

void PaneHeader::setAccessory(QWidget* accessory)
{
    if (m_accessory) {
        m_layout->removeWidget(m_accessory);
        // Deleted at once, so a pointer taken from `accessory()` earlier is no longer valid.
        // Passing null just empties the place.
        delete m_accessory;
    }
    m_accessory = accessory;
    if (accessory)
        m_layout->addWidget(accessory, 0, Qt::AlignVCenter);
}

} // namespace scrivlet
