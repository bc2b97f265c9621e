#pragma once

#include <QKeySequence>
#include <QList>
#include <QWidget>

class QLineEdit;

namespace scrivlet {

class SymbolButton;

// The one-line field in which the user says what to do with the text in their own words: a wand,
// the text field and a round run button, on a card outlined in the accent colour. Return or the
// run button sends the trimmed request (never an empty one); Escape in the field closes it.
class OwnWordsField : public QWidget
{
    Q_OBJECT

public:
    // `panelKeys` stay with the panel even while the field has the focus (the text field would
    // otherwise take some of them, such as Ctrl+K, for its own editing).
    OwnWordsField(const QString& text, QList<QKeySequence> panelKeys, QWidget* parent = nullptr);

    QString text() const;
    // The text without white space and line breaks at either end; empty means nothing to run.
    QString request() const;
    QLineEdit* lineEdit() const { return m_lineEdit; }
    SymbolButton* runButton() const { return m_runButton; }

    // Gives the text field the keyboard focus.
    void focusText();

signals:
    // Return or the run button, with a request that is not empty.
    void submitted(const QString& request);
    // Escape while the text field has the focus.
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void submit();
    void applyTheme();

    QLineEdit* m_lineEdit;
    SymbolButton* m_runButton;
};

} // namespace scrivlet
