/*
 * Stacks a title label over a detail label and keeps the detail's colour current. The constructor
 * builds both labels, then runs the same setDetail() and applyDetailColor() that later changes
 * use, and a theme change runs applyDetailColor() again. Whether there is a detail is not stored
 * apart: the hidden flag of the detail label holds it.
 */
#include "ui/RowText.h"
#include "ui/PaletteColors.h"

#include "ui/Fonts.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"

#include <QVBoxLayout>

namespace scrivlet {

RowText::RowText(const QString& title, const std::optional<QString>& detail, ColorSource detailColor, QWidget* parent)
    : QWidget(parent)
    , m_detailColor(std::move(detailColor))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    m_title = new ThemedLabel(
        title, systemFont(13, QFont::Medium), [] { return PaletteColors::ink(); }, this);
    m_title->setWordWrap(true);
    m_detail = new QLabel(this);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setFont(systemFont(11.5));
    m_detail->setWordWrap(true);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
    setDetail(detail);
    applyDetailColor();
    connect(&Theme::shared(), &Theme::changed, this, &RowText::applyDetailColor);
}

QString RowText::title() const
{
    return m_title->text();
}

void RowText::setTitle(const QString& title)
{
    m_title->setText(title);
}

std::optional<QString> RowText::detail() const
{
    // isHidden() reads the label's own flag, so a detail set before the window is shown is still
    // reported; isVisible() would be false until then.
    return m_detail->isHidden() ? std::nullopt : std::optional(m_detail->text());
}

void RowText::setDetail(const std::optional<QString>& detail)
{
    const bool shown = detail && !detail->isEmpty();
    m_detail->setText(shown ? *detail : QString());
    m_detail->setVisible(shown);
}

void RowText::setDetailColor(ColorSource detailColor)
{
    m_detailColor = std::move(detailColor);
    applyDetailColor();
}

void RowText::applyDetailColor()
{
    QPalette colors = m_detail->palette();
    // A given source is called anew each time, so it can answer with another colour after a theme
    // change.
    colors.setColor(QPalette::WindowText, m_detailColor ? m_detailColor() : PaletteColors::muted());
    m_detail->setPalette(colors);
}

} // namespace scrivlet
