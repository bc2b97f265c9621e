#pragma once

#include <QAbstractButton>

namespace scrivlet {

// An on/off switch drawn by hand: a capsule in the palette's accent when on, a quiet gray when
// off, with a white knob. A click or Space flips it and emits `clicked(bool)`; setChecked() from
// code emits no `clicked`, so views write to their store from `clicked` only. The mini form is
// for dense rows.
class Switch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit Switch(const QString& accessibleName = {}, QWidget* parent = nullptr);

    bool isMini() const { return m_mini; }
    void setMini(bool mini);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    QRectF trackRect() const;

    bool m_mini = false;
};

} // namespace scrivlet
