#pragma once

#include "memory/MemoryItem.h"

#include <QDateTime>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace scrivlet {

class ClampedLabel;
class SymbolButton;

// One memory in its kind's section of the Memory pane: its tile, then either its text with the
// caption, the pills and the pin, edit and forget buttons, or, while it is edited, a field and
// "Save". Everything it does goes out as a request the pane carries out on the store.
class MemoryRow : public QWidget
{
    Q_OBJECT

public:
    struct Look
    {
        // The draft preview would take this memory along.
        bool wouldUse = false;
        // The row shows the edit field holding `editText`.
        bool editing = false;
        QString editText;
        // The moment the caption's relative date counts from.
        QDateTime now;
    };

    MemoryRow(const MemoryItem& item, const Look& look, QWidget* parent = nullptr);

    const MemoryItem& item() const { return m_item; }
    // The edit field while editing, else null.
    QLineEdit* editField() const { return m_editField; }
    SymbolButton* pinButton() const { return m_pin; }
    SymbolButton* editButton() const { return m_edit; }
    SymbolButton* forgetButton() const { return m_forget; }
    QString captionText() const;

signals:
    void editRequested();
    // Return or "Save" with the field's text.
    void saveRequested(const QString& text);
    // Escape in the field.
    void cancelRequested();
    void editTextChanged(const QString& text);
    void pinRequested();
    void copyRequested();
    void forgetRequested();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addDisplay(QHBoxLayout* row, const Look& look);
    void addEditor(QHBoxLayout* row, const Look& look);

    MemoryItem m_item;
    QLineEdit* m_editField = nullptr;
    QWidget* m_textColumn = nullptr;
    QLabel* m_caption = nullptr;
    SymbolButton* m_pin = nullptr;
    SymbolButton* m_edit = nullptr;
    SymbolButton* m_forget = nullptr;
};

} // namespace scrivlet
