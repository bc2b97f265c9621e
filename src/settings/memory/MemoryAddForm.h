#pragma once

#include "memory/MemoryItem.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;

namespace scrivlet {

class AccentButton;
class MemoryStore;
class SegmentedControl;

// The Memory pane's "Add a memory" form: the kind (About me, Style or Words) with its caption, the
// text field with the kind's example as placeholder, the scope menu (every app or one app; not
// offered for Words, which hold everywhere, though the choice is kept for the other kinds), "Add",
// and "Try:" suggestions while the chosen kind holds no memory. The kind, scope and text live as
// long as the form; adding keeps the kind and the scope.
class MemoryAddForm : public QWidget
{
    Q_OBJECT

public:
    explicit MemoryAddForm(MemoryStore& store, QWidget* parent = nullptr);

    // The names the scope menu offers after "Every app".
    void setAppNames(const QStringList& names);

    MemoryKind kind() const { return m_kind; }
    // The chosen scope: none for every app.
    const std::optional<QString>& app() const { return m_app; }

    // Adds the typed text as a memory of the chosen kind and scope (Words always for every app).
    // Nothing happens while the text is blank once clipped; otherwise the field empties.
    void add();

    // For tests.
    SegmentedControl* kindPicker() const { return m_kindPicker; }
    QLabel* kindCaption() const { return m_caption; }
    QLineEdit* textField() const { return m_field; }
    AccentButton* scopeButton() const { return m_scopeButton; }
    QMenu* scopeMenu() const { return m_scopeMenu; }
    AccentButton* addButton() const { return m_add; }
    QWidget* suggestionRow() const { return m_suggestionRow; }
    QList<QAbstractButton*> suggestionChips() const;

signals:
    // A memory was added, or the same memory already stored was found.
    void added(const MemoryItem& item);

private:
    void chooseKind(MemoryKind kind);
    void chooseApp(const std::optional<QString>& app);
    void showKind();
    void showScope();
    void showSuggestions();

    MemoryStore& m_store;
    MemoryKind m_kind = MemoryKind::About;
    std::optional<QString> m_app;
    QStringList m_appNames;
    SegmentedControl* m_kindPicker;
    QLabel* m_caption;
    QLineEdit* m_field;
    AccentButton* m_scopeButton;
    QMenu* m_scopeMenu;
    AccentButton* m_add;
    QWidget* m_suggestionRow;
    QHBoxLayout* m_chips;
    // The kind whose suggestions the chips show; none while none are shown.
    std::optional<MemoryKind> m_chipsFor;
};

} // namespace scrivlet
