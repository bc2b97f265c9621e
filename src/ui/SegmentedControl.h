#pragma once

#include <QAbstractButton>
#include <QList>
#include <QStringList>
#include <QWidget>

namespace scrivlet {

// A row of equal segments on a rounded track, at most one lit (none is allowed: the control then
// shows no choice). Each segment is a button of its own for the keyboard and screen readers
// (named by its text, checked when lit). A click or Space on a segment lights it and emits
// `activated`; setCurrentIndex() from code emits nothing.
class SegmentedControl : public QWidget
{
    Q_OBJECT

public:
    explicit SegmentedControl(
        const QStringList& segments, const QString& accessibleName = {}, QWidget* parent = nullptr);

    int count() const { return int(m_segments.size()); }
    // The lit segment; -1 when none is.
    int currentIndex() const { return m_current; }
    // Lights `index` (-1 or any index out of range: none).
    void setCurrentIndex(int index);
    QAbstractButton* segment(int index) const { return m_segments.value(index); }

    QSize sizeHint() const override;

signals:
    // The user chose segment `index` (also when it was lit already).
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QAbstractButton*> m_segments;
    int m_current = -1;
};

} // namespace scrivlet
