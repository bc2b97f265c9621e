/*
 * One routine, `place`, both measures the cards and positions them, so the height reported to a
 * parent layout comes from the same arithmetic as the final rows. The size queries run it without
 * moving anything; a resize runs it again and sets the geometries. Adding a card only announces
 * that the size hints changed.
 */
#include "settings/behaviour/ThemeGrid.h"

#include <algorithm>

namespace scrivlet {

namespace {

constexpr int minimumColumn = 150;
constexpr int maximumColumn = 240;
constexpr int gap = 12;

} // namespace

ThemeGridColumns themeGridColumns(int availableWidth)
{
    // The added gap stands in for the one the last column does not have: 500 gives 512 / 162 = 3
    // columns of (500 - 24) / 3 = 158. Under 150 there is still one column, 150 wide.
    const int count = std::max(1, (availableWidth + gap) / (minimumColumn + gap));
    const int width = std::min(maximumColumn, std::max(minimumColumn, (availableWidth - gap * (count - 1)) / count));
    return {count, width};
}

ThemeGrid::ThemeGrid(QWidget* parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ThemeGrid::addCard(QWidget* card)
{
    card->setParent(this);
    m_cards.append(card);
    updateGeometry();
}

int ThemeGrid::place(int width, bool move) const
{
    const ThemeGridColumns columns = themeGridColumns(width);
    int y = 0;
    for (qsizetype start = 0; start < m_cards.size(); start += columns.count) {
        int rowHeight = 0;
        for (int column = 0; column < columns.count && start + column < m_cards.size(); ++column) {
            QWidget* card = m_cards.at(start + column);
            const int height
                = card->hasHeightForWidth() ? card->heightForWidth(columns.width) : card->sizeHint().height();
            if (move)
                card->setGeometry(column * (columns.width + gap), y, columns.width, height);
            rowHeight = std::max(rowHeight, height);
        }
        y += rowHeight + gap;
    }
    // Takes off the gap after the last row; without cards, -12 becomes 0.
    return std::max(0, y - gap);
}

int ThemeGrid::heightForWidth(int width) const
{
    return place(width, false);
}

QSize ThemeGrid::sizeHint() const
{
    const int width = 3 * maximumColumn + 2 * gap;
    return QSize(width, heightForWidth(width));
}

QSize ThemeGrid::minimumSizeHint() const
{
    return QSize(minimumColumn, heightForWidth(minimumColumn));
}

void ThemeGrid::resizeEvent(QResizeEvent*)
{
    place(width(), true);
}

} // namespace scrivlet
