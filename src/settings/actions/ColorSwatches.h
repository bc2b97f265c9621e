#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;

namespace scrivlet {

// The colour choices of the action editor: a row of 18-point circles, the chosen one with a white
// ring inside its edge. A colour outside the list highlights nothing. Only a click emits `picked`;
// setSelection() is silent.
class ColorSwatches : public QWidget
{
    Q_OBJECT

public:
    explicit ColorSwatches(const QStringList& colors, QWidget* parent = nullptr);

    void setSelection(const QString& colorHex);

    const QList<QAbstractButton*>& buttons() const { return m_buttons; }

signals:
    void picked(const QString& colorHex);

private:
    QList<QAbstractButton*> m_buttons;
};

} // namespace scrivlet
