#pragma once

#include <QAbstractButton>

namespace scrivlet {

// One chip of the preview's follow-up row: the action's symbol in its colour and its name, on a
// rounded card; highlighted (tinted by the colour, semibold) for the run shown. A selected chip is
// announced as selected to assistive technologies. Given less than its whole width (a name longer
// than the row), it cuts the name at its end with "…".
class PreviewChip : public QAbstractButton
{
    Q_OBJECT

public:
    PreviewChip(const QString& symbol, const QString& colorHex, const QString& title, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QString colorHex() const { return m_colorHex; }

    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    // The selected state for assistive technologies.
    bool isSelectedForAccessibility() const { return m_selected; }
    void setSelectedForAccessibility(bool selected);

    // The name as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    double textLeft() const;

    QString m_symbol;
    QString m_colorHex;
    bool m_highlighted = false;
    bool m_selected = false;
};

} // namespace scrivlet
