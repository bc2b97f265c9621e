#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace scrivlet {

// The icon choices of the action editor: one small button per symbol, wrapping into as many
// columns as fit. The chosen one is filled with the action's colour and its symbol turns white;
// the rest sit on the neutral fill. A symbol outside the list highlights nothing. Only a click
// emits `picked`; setSelection() is silent.
class SymbolGrid : public QWidget
{
    Q_OBJECT

public:
    explicit SymbolGrid(const QStringList& symbols, QWidget* parent = nullptr);

    void setSelection(const QString& symbol, const QString& colorHex);
    const QString& selectedSymbol() const { return m_symbol; }
    const QString& colorHex() const { return m_colorHex; }

    const QList<QAbstractButton*>& buttons() const { return m_buttons; }

    QSize minimumSizeHint() const override;

signals:
    void picked(const QString& symbol);

private:
    QString m_symbol;
    QString m_colorHex;
    QList<QAbstractButton*> m_buttons;
};

} // namespace scrivlet
