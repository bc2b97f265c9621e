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
// emits `picked`; setSelection() is silent. Screen readers get each symbol by the name
// `spokenName` gives it.
class SymbolGrid : public QWidget
{
    Q_OBJECT

public:
    SymbolGrid(const QStringList& symbols, const std::function<QString(const QString&)>& spokenName,
        QWidget* parent = nullptr);

    void setSelection(const QString& symbol, const QString& colorHex);
    const QString& colorHex() const { return m_colorHex; }

    const QList<QAbstractButton*>& buttons() const { return m_buttons; }
    // The symbol each button stands for, in the buttons' order.
    const QStringList& symbols() const { return m_symbols; }

    QSize minimumSizeHint() const override;

signals:
    void picked(const QString& symbol);

private:
    QString m_colorHex;
    QStringList m_symbols;
    QList<QAbstractButton*> m_buttons;
};

} // namespace scrivlet
