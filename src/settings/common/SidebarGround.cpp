#include "settings/common/SidebarGround.h"

#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include <QPainter>

namespace scrivlet {
namespace {

QColor mixed(const QColor& base, const QColor& over, double amount)
{
    return QColor::fromRgbF(float(base.redF() + (over.redF() - base.redF()) * amount),
        float(base.greenF() + (over.greenF() - base.greenF()) * amount),
        float(base.blueF() + (over.blueF() - base.blueF()) * amount));
}

} // namespace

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
    painter.fillRect(QRect(width() - 1, 0, 1, height()), palette.line.resolved());
}

} // namespace scrivlet
