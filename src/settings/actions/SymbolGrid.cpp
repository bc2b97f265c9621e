/*
 * Offers symbols as small painted buttons in a wrapping layout and reports a click as the symbol's
 * name. The buttons hold no colour of their own: they read it from the grid while painting, so
 * setSelection() stores it there and repaints them. The symbol list and the button list share
 * their indexes.
 */
#include "settings/actions/SymbolGrid.h"

#include "settings/actions/ChoiceButton.h"
#include "ui/FlowLayout.h"
#include "ui/KeyboardReach.h"
#include "ui/PaletteColors.h"
#include "ui/SemanticColors.h"
#include "ui/SymbolImage.h"
#include "ui/ThemePalette.h"

#include <QPainter>
#include <QPainterPath>

namespace scrivlet {

namespace {

constexpr int choiceWidth = 26;
constexpr int choiceSpacing = 4;
// The fewest columns the grid narrows to.
constexpr int fewestColumns = 8;

// One symbol of the grid, 26 × 24 on a rounded fill.
class SymbolChoice : public ChoiceButton
{
public:
    SymbolChoice(const QString& symbol, const QString& spokenName, const SymbolGrid& grid)
        : ChoiceButton(spokenName, QSize(choiceWidth, 24))
        , m_symbol(symbol)
        , m_grid(grid)
    { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool chosen = isChecked();
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        const QColor fill
            = chosen ? QColor(QLatin1Char('#') + m_grid.colorHex()) : SemanticColors::neutralBackground.resolved();
        painter.fillPath(shape, fill);
        const double side = 14;
        // Centres the 14-point symbol: in a 26 × 24 button it starts 6 points from the left and 5
        // from the top.
        const QRectF symbolRect((width() - side) / 2, (height() - side) / 2, side, side);
        const QColor symbolColor = chosen ? QColor(Qt::white) : PaletteColors::ink();
        SymbolImage::paint(painter, symbolRect, m_symbol, symbolColor);
    }

private:
    QString m_symbol;
    // The layout makes the grid the button's parent, so the grid this refers to stays for as long
    // as the button is shown.
    const SymbolGrid& m_grid;
};

} // namespace

SymbolGrid::SymbolGrid(
    const QStringList& symbols, const std::function<QString(const QString&)>& spokenName, QWidget* parent)
    : QWidget(parent)
    , m_symbols(symbols)
{
    auto* layout = new FlowLayout(choiceSpacing, this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const QString& symbol : symbols) {
        auto* button = new SymbolChoice(symbol, spokenName(symbol), *this);
        connect(button, &QAbstractButton::clicked, this, [this, symbol] { emit picked(symbol); });
        layout->addWidget(button);
        m_buttons.append(button);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    makeArrowGroup(m_buttons);
}

QSize SymbolGrid::minimumSizeHint() const
{
    // The flow's own minimum is one column: the height of every symbol stacked, which a settings
    // pane would keep as its least height however wide it is.
    const int width = fewestColumns * choiceWidth + (fewestColumns - 1) * choiceSpacing;
    // Eight columns take 8 × 26 + 7 × 4 = 236 points, and the height is what the flow needs at
    // that width.
    return QSize(width, layout()->heightForWidth(width));
}

void SymbolGrid::setSelection(const QString& symbol, const QString& colorHex)
{
    m_colorHex = colorHex;
    for (qsizetype index = 0; index < m_buttons.size(); ++index) {
        m_buttons[index]->setChecked(m_symbols.at(index) == symbol);
        // Needed when the colour alone changes: setChecked() with an unchanged state does not
        // repaint, and the chosen button would keep its old fill.
        m_buttons[index]->update();
    }
}

} // namespace scrivlet
