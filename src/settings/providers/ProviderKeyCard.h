#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace scrivlet {

class ClampedLabel;

class DesktopOpener;
class ElidedTitle;
class ProviderDetailState;

// A provider's API key: the saved key masked with Change and Remove, or the field to paste one with
// Save (and Cancel while a saved key is being replaced), the note on where the key goes or why it
// was refused, and the link to the provider's key page. Hidden for a provider that takes no key.
class ProviderKeyCard : public QWidget
{
    Q_OBJECT

public:
    ProviderKeyCard(ProviderDetailState& state, DesktopOpener& opener, QWidget* parent = nullptr);

    // Shows what the state and the stores hold now.
    void refresh();

    QLabel* keySectionLabel() const { return m_label; }
    ElidedTitle* maskedKeyLabel() const { return m_masked; }
    QLineEdit* keyField() const { return m_field; }
    QAbstractButton* saveKeyButton() const { return m_save; }
    QAbstractButton* cancelKeyButton() const { return m_cancel; }
    QAbstractButton* changeKeyButton() const { return m_change; }
    QAbstractButton* removeKeyButton() const { return m_remove; }
    ClampedLabel* keyFootnote() const { return m_footnote; }
    QAbstractButton* keyLink() const { return m_link; }

private:
    ProviderDetailState& m_state;
    QLabel* m_label = nullptr;
    QWidget* m_display = nullptr;
    ElidedTitle* m_masked = nullptr;
    QWidget* m_entry = nullptr;
    QLineEdit* m_field = nullptr;
    QAbstractButton* m_save = nullptr;
    QAbstractButton* m_cancel = nullptr;
    QAbstractButton* m_change = nullptr;
    QAbstractButton* m_remove = nullptr;
    ClampedLabel* m_footnote = nullptr;
    QAbstractButton* m_link = nullptr;
};

} // namespace scrivlet
