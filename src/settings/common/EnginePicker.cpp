/*
 * Turns the application state's engines into menu rows and keeps the combo box in step with them.
 * Changes of the engines, the selection or the default label all end in `rebuild`, which
 * recomputes the rows, refills the box with its signals blocked and marks the row whose choice
 * equals the selection. A user's pick goes the other way: it is mapped back to a row, stored,
 * shown and then emitted. Painting and the tooltip share `shownText`, so they agree on whether the
 * label is cut.
 */
#include "settings/common/EnginePicker.h"

#include "shell/AppState.h"
#include "ui/PlainText.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace scrivlet {

namespace {

QString rowText(const EngineDescription& description)
{
    return description.shortName + QStringLiteral(" — ") + description.place;
}

} // namespace

EnginePicker::EnginePicker(
    AppState& state, const QString& title, const std::optional<QString>& defaultLabel, QWidget* parent)
    : QComboBox(parent)
    , m_state(state)
    , m_defaultLabel(defaultLabel)
{
    setAccessibleName(title);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The size hint is the upper limit: a layout may make the picker narrower but not stretch it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(&m_state, &AppState::enginesChanged, this, &EnginePicker::rebuild);
    connect(this, &QComboBox::activated, this, [this](int index) {
        // The box's index is not the row's, since dividers take an index too: with a default row
        // at 0 and its divider at 1, the first engine is at index 2 but is row 1. The item's data
        // holds the row.
        const int row = itemData(index).toInt();
        if (row < 0 || row >= m_rows.size())
            return;
        // A copy, because `setSelection` rebuilds and replaces `m_rows` before the signal is
        // emitted.
        const std::optional<EngineChoice> choice = m_rows.at(row).choice;
        setSelection(choice);
        emit chosen(choice);
    });
    rebuild();
}

void EnginePicker::setSelection(const std::optional<EngineChoice>& selection)
{
    m_selection = selection;
    rebuild();
}

void EnginePicker::setDefaultLabel(const std::optional<QString>& defaultLabel)
{
    if (defaultLabel == m_defaultLabel)
        return;
    m_defaultLabel = defaultLabel;
    rebuild();
}

QList<EnginePicker::Row> EnginePicker::rows(
    const AppState& state, const std::optional<EngineChoice>& selection, const std::optional<QString>& defaultLabel)
{
    const QList<EngineChoice> available = state.availableEngines();
    QList<Row> rows;
    if (defaultLabel)
        rows.append(Row {*defaultLabel, std::nullopt, true});
    else if (!selection)
        rows.append(Row {QStringLiteral("Choose a model…"), std::nullopt, false});
    for (const EngineChoice& choice : available)
        rows.append(Row {rowText(state.describe(choice)), choice, false});
    // Keeping the stored choice in the list means a selection always has a row to match in
    // `rebuild`, even while its engine cannot run.
    if (selection && !available.contains(*selection)) {
        const EngineDescription description = state.describe(*selection);
        rows.append(Row {state.isUsable(*selection) ? rowText(description)
                                                    : description.shortName + QStringLiteral(" (not available)"),
            selection, false});
    }
    return rows;
}

void EnginePicker::rebuild()
{
    m_rows = rows(m_state, m_selection, m_defaultLabel);
    // Clearing and refilling changes the box's current index several times; blocked, none of those
    // steps reaches a listener as a change.
    const QSignalBlocker quiet(this);
    clear();
    int current = -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        addItem(m_rows.at(row).text, row);
        // An empty selection matches the row without a choice, be it the default or the prompt.
        // `count() - 1` is the item just added, read before a divider can follow it.
        if (m_rows.at(row).choice == m_selection && current < 0)
            current = count() - 1;
        if (m_rows.at(row).dividerAfter)
            insertSeparator(count());
    }
    setCurrentIndex(current);
    refreshToolTip();
}

QString EnginePicker::shownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The label is drawn a point in from each side of the field.
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, field.width() - 2);
}

// Lets the style add its frame and arrow around the text, so the result suits the desktop's look.
int EnginePicker::widthForText(int textWidth) const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()
        ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(textWidth, fontMetrics().height()), this)
        .width();
}

QSize EnginePicker::sizeHint() const
{
    QSize ideal = QComboBox::sizeHint();
    ideal.setWidth(std::min(ideal.width(), widestIdeal));
    return ideal;
}

QSize EnginePicker::minimumSizeHint() const
{
    // Enough for the start of a name.
    QSize least = QComboBox::minimumSizeHint();
    // Room for about twelve average characters, or less when the box's own minimum is already
    // smaller.
    least.setWidth(std::min(least.width(), widthForText(fontMetrics().averageCharWidth() * 12)));
    return least;
}

void EnginePicker::showPopup()
{
    // The list has to be open first: its position and width are read below.
    QComboBox::showPopup();
    // The list opens as wide as its longest row; it keeps within the window instead, from where
    // it opened to the window's right edge (never narrower than the picker), and its rows that
    // do not fit are cut with "…" (the program's style).
    QWidget* list = view()->window();
    // Without a window of its own for the list, the resize would hit the settings window itself.
    if (!list || list == window())
        return;
    const int windowRight = window()->mapToGlobal(QPoint(window()->width(), 0)).x();
    // With the window's edge at 900 and the list at 700 there is room for 200; a picker 240 wide
    // raises that to 240.
    const int room = std::max(width(), windowRight - list->x());
    if (list->width() > room)
        list->resize(room, list->height());
}

void EnginePicker::refreshToolTip()
{
    setToolTip(shownText() == currentText() ? QString() : plainToolTip(currentText()));
}

void EnginePicker::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Only the painted option gets the cut text; the item keeps the whole one, which `currentText`
    // still returns.
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void EnginePicker::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    // A new width can cut the label or show it whole again.
    refreshToolTip();
}

} // namespace scrivlet
