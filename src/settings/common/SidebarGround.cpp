/*
 * Fills a column's background and repaints it when the theme changes, looking the colours up at
 * each paint.
 */
#include "settings/common/SidebarGround.h"

#include "ui/Theme.h"
#include "ui/ThemeColor.h"
#include "ui/ThemePalette.h"

#include <QPainter>

namespace scrivlet {
SidebarGround::SidebarGround(QWidget* parent)
    : QWidget(parent)
{
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SidebarGround::paintEvent(QPaintEvent*)
{
    const ThemePalette palette = ThemePalettes::current();
    QPainter painter(this);
    painter.fillRect(rect(), mixed(palette.paper.resolved(), palette.ink.resolved(), 0.035));
    // The last pixel column: at width 200 the line is at x 199.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), palette.line.resolved());
}

} // namespace scrivlet
