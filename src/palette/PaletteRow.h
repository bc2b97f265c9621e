#pragma once

#include "palette/PaletteChoice.h"

#include <QStringList>
#include <QWidget>

#include <functional>

namespace scrivlet {

// One row of the palette's list: the row's tile, its title (with the "For AI chats" badge on the
// suggested action, the kind label on a remember row) and its key caps. Highlighted, it sits on
// the accent colour in white. Texts from outside are drawn as plain text and cut at the end when
// they do not fit. Screen readers get one button named by the title.
class PaletteRow : public QWidget
{
    Q_OBJECT

public:
    struct Look
    {
        PaletteChoice choice;
        bool showsBadge = false; // "For AI chats"
        QString kindLabel; // remember rows: the memory kind the text would be filed under
    };

    PaletteRow(Look look, QWidget* parent = nullptr);

    const PaletteChoice& choice() const { return m_look.choice; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    bool showsBadge() const { return m_look.showsBadge; }
    const QString& kindLabel() const { return m_look.kindLabel; }
    // Drawn at half opacity (the list is disabled).
    void setDimmed(bool dimmed);

    // The two parts of the title: the muted lead ("Ask: ", "Remember: ") and the main text.
    QString titleLead() const;
    QString titleText() const;
    QStringList keys() const;

    // The pointer came in; the row was clicked.
    // The pointer entered or moved over the row, at this global position.
    std::function<void(QPointF)> onPointer;
    std::function<void()> onClick;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int height = 36;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Look m_look;
    bool m_highlighted = false;
    bool m_dimmed = false;
};

} // namespace scrivlet
