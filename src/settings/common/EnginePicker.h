#pragma once

#include "model/EngineChoice.h"

#include <QComboBox>
#include <QList>

#include <optional>

namespace scrivlet {

class AppState;

// The pop-up menu that chooses where requests run. It lists every engine that can run now
// ("shortName — place"), in the application state's order, after an optional first row that stands
// for no choice of its own (`defaultLabel`, then a divider), or "Choose a model…" while nothing is
// chosen and there is no such row. A stored choice that is not among them is kept, last: with the
// same text while it can run, else as "shortName (not available)".
//
// It rebuilds when the engines change; only the user's choice emits `chosen`, so a rebuild (a
// download finishing) never writes a choice. A chosen row too long for the picker's width is
// shown from its start and cut with "…"; the whole row is in its tooltip and its accessible value.
// The picker is as wide as its longest row up to `widestIdeal`, and narrower when its row has no
// more room; its list keeps within the window, its rows cut with "…" where they do not fit.
class EnginePicker : public QComboBox
{
    Q_OBJECT

public:
    struct Row
    {
        QString text;
        std::optional<EngineChoice> choice;
        // A divider follows the row.
        bool dividerAfter = false;

        bool operator==(const Row&) const = default;
    };

    // The widest the picker asks to be.
    static constexpr int widestIdeal = 300;

    EnginePicker(AppState& state, const QString& title, const std::optional<QString>& defaultLabel = std::nullopt,
        QWidget* parent = nullptr);

    const std::optional<EngineChoice>& selection() const { return m_selection; }
    // Shows `selection` as chosen, rebuilding the rows; emits nothing.
    void setSelection(const std::optional<EngineChoice>& selection);

    // The text of the first row, which stands for no choice of its own; rebuilds when it changes.
    void setDefaultLabel(const std::optional<QString>& defaultLabel);
    const std::optional<QString>& defaultLabel() const { return m_defaultLabel; }

    // The rows of the menu for a selection, in order.
    static QList<Row> rows(const AppState& state, const std::optional<EngineChoice>& selection,
        const std::optional<QString>& defaultLabel);
    // The rows shown now.
    const QList<Row>& shownRows() const { return m_rows; }
    // The chosen row's text as the closed picker shows it at its width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

signals:
    void chosen(const std::optional<scrivlet::EngineChoice>& choice);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    // The picker's width for a label `textWidth` wide.
    int widthForText(int textWidth) const;
    // The tooltip: the whole chosen row while it is shown cut.
    void refreshToolTip();

    AppState& m_state;
    std::optional<QString> m_defaultLabel;
    std::optional<EngineChoice> m_selection;
    QList<Row> m_rows;
};

} // namespace scrivlet
