#pragma once

#include <QPlainTextEdit>

namespace scrivlet {

// A multi-line text field that sits on a card: no frame and no background of its own, so the card
// shows through, its text in the palette's ink in the system font, Tab moving on to the next
// control. It is as tall as its text, at least `minimumHeight` and at most `maximumHeight` (then it
// scrolls). The colours follow the theme. The window's `FocusRing` rings it while it has the focus.
class CardTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    CardTextEdit(const QString& accessibleName, double points, int minimumHeight, int maximumHeight = 260,
        QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyTheme();
    int fittingHeight() const;

    int m_minimumHeight;
    int m_maximumHeight;
};

} // namespace scrivlet
