#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace scrivlet {

// Shows where the keyboard focus is inside `root`: a ring in the focus colour (FocusColor.h) around the
// focused control, when that control was made reachable (`makeKeyboardReachable`) and the keyboard
// gave it the focus, or whatever gave it the focus when it is a pop-up button or a field marked
// `ringWhileFocused`. It follows the focus as it moves and hides while the focus is elsewhere.
class FocusRing : public QWidget
{
    Q_OBJECT

public:
    explicit FocusRing(QWidget* root);

    // Room between `target` and its ring (1 unless set): a control with a border of its own that
    // marks something else (a selected card) keeps the ring well apart from it.
    static void setGap(QWidget* target, int gap);
    // A round ring for a round control (a colour swatch).
    static void setRound(QWidget* target);
    // Rings `field` (a text field on a card, with no frame of its own) whenever it has the focus, a
    // click's too: its caret alone marks it too faintly.
    static void ringWhileFocused(QWidget* field);

    // The control the ring is drawn around; none while hidden.
    QWidget* target() const { return isVisible() ? m_target.data() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(QWidget* focused);
    void place();

    QPointer<QWidget> m_target;
    // The target and its ancestors below the root, whose moves move the ring.
    QList<QPointer<QWidget>> m_watched;
};

} // namespace scrivlet
