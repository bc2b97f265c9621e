#pragma once

#include <QWidget>

class QLineEdit;
class QAbstractButton;

namespace scrivlet {

// A search field: a magnifying glass, a frameless text field and, only while the text is not
// empty (spaces count), a clear button. Typing and the clear button are the user's edits and emit
// `textEdited`; setText() from code emits nothing. While the text field has the focus, a ring in
// the focus colour goes round the whole field.
class SearchField : public QWidget
{
    Q_OBJECT

public:
    SearchField(const QString& placeholder, const QString& accessibleName, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QLineEdit* lineEdit() const { return m_edit; }
    QAbstractButton* clearButton() const { return m_clear; }
    // On the card colour with a line border (fields inside a pane), instead of a faint fill
    // (the sidebar's).
    void setFramed(bool framed);

signals:
    void textEdited(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showClearButton();

    QLineEdit* m_edit;
    QAbstractButton* m_clear;
    bool m_framed = false;
};

} // namespace scrivlet
