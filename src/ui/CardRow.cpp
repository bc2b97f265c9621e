/*
 * Lays widgets out side by side and paints an optional divider in a strip that the bottom margin
 * reserves for it.
 */
#include "ui/CardRow.h"

#include "ui/ThemePalette.h"

#include <QHBoxLayout>
#include <QPainter>

namespace scrivlet {

namespace {

constexpr int dividerInset = 12;
constexpr int dividerHeight = 1;

} // namespace

CardRow::CardRow(bool showDivider, QWidget* parent)
    : QWidget(parent)
    , m_showDivider(showDivider)
{
    m_content = new QHBoxLayout(this);
    m_content->setSpacing(10);
    // With a divider the bottom margin is 9 + 1 = 10, so the content never covers the line.
    m_content->setContentsMargins(12, 9, 12, 9 + (showDivider ? dividerHeight : 0));
}

CardRow* CardRow::add(QWidget* widget, int stretch)
{
    m_content->addWidget(widget, stretch);
    return this;
}

CardRow* CardRow::addStretch()
{
    m_content->addStretch(1);
    return this;
}

void CardRow::setShowDivider(bool show)
{
    if (show == m_showDivider)
        return;
    m_showDivider = show;
    // Must match the constructor's margins, or a toggled row would differ in height from one built
    // that way.
    m_content->setContentsMargins(12, 9, 12, 9 + (show ? dividerHeight : 0));
    update();
}

void CardRow::paintEvent(QPaintEvent*)
{
    if (!m_showDivider)
        return;
    QPainter painter(this);
    // In a row 300 wide the line starts at 12 and is 288 long, reaching the right edge.
    painter.fillRect(QRect(dividerInset, height() - dividerHeight, width() - dividerInset, dividerHeight),
        ThemePalettes::current().line.resolved());
}

} // namespace scrivlet
