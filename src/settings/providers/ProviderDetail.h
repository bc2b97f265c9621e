#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace scrivlet {

class Card;
class CardRow;
class FlowLayout;
class Pill;
class ProviderDetailState;
class RowText;
struct SettingsContext;

// The detail column of the Providers pane for one provider: its header with the state badge, the
// API key, the address, the model with its browser, the connection test and default, the actions
// bound to it, where the text goes, and for an added API its removal. Its view state lives in a
// ProviderDetailState made with it; the stores' signals redraw the rest.
class ProviderDetail : public QWidget
{
    Q_OBJECT

public:
    ProviderDetail(
        SettingsContext& context, const QString& providerID, std::function<void()> onRemove, QWidget* parent = nullptr);
    ~ProviderDetail() override;

    ProviderDetailState& state() const { return *m_state; }
    QString providerID() const;

    // For tests.
    // The state badge, when one shows.
    Pill* badge() const;
    QLineEdit* nameField() const { return m_nameField; }
    QWidget* keySection() const { return m_keySection; }
    QLabel* keySectionLabel() const { return m_keyLabel; }
    QLabel* maskedKeyLabel() const { return m_masked; }
    QLineEdit* keyField() const { return m_keyField; }
    QAbstractButton* saveKeyButton() const { return m_saveKey; }
    QAbstractButton* cancelKeyButton() const { return m_cancelKey; }
    QAbstractButton* changeKeyButton() const { return m_changeKey; }
    QAbstractButton* removeKeyButton() const { return m_removeKey; }
    QLabel* keyFootnote() const { return m_footnote; }
    QAbstractButton* keyLink() const { return m_keyLink; }
    QAbstractButton* advancedToggle() const { return m_advanced; }
    QLabel* addressLabel() const { return m_addressLabel; }
    QWidget* addressCard() const { return m_addressCard; }
    QLineEdit* baseURLField() const { return m_baseURL; }
    QAbstractButton* resetButton() const { return m_reset; }
    QWidget* startHint() const { return m_startHint; }
    QLineEdit* modelField() const { return m_modelField; }
    QLabel* modelNameLabel() const { return m_modelName; }
    QAbstractButton* browseButton() const { return m_browse; }
    QAbstractButton* refreshButton() const { return m_refresh; }
    QWidget* browser() const { return m_browser; }
    QLineEdit* searchField() const { return m_search; }
    QLabel* suggestedLabel() const { return m_suggested; }
    QLabel* browserEmptyLabel() const { return m_browserEmpty; }
    QList<QAbstractButton*> browserRows() const;
    QLabel* modelCaption() const { return m_modelCaption; }
    QAbstractButton* testButton() const { return m_test; }
    QWidget* defaultMark() const { return m_defaultMark; }
    QAbstractButton* useAsDefaultButton() const { return m_useAsDefault; }
    QLabel* testResult() const { return m_testResult; }
    QList<QAbstractButton*> actionChips() const;
    QLabel* chipsCaption() const { return m_chipsCaption; }
    QAbstractButton* removeAPIButton() const { return m_removeAPI; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeKeySection();
    QWidget* makeAddressSection();
    QWidget* makeModelSection();
    QWidget* makeTestRow();
    QWidget* makeActionsSection();
    QWidget* makeRouteCard();
    QWidget* makeRemoveRow();
    void refresh();
    void refreshBrowser();
    void refreshChips();
    void confirmRemoval();

    SettingsContext& m_context;
    ProviderDetailState* m_state;
    std::function<void()> m_onRemove;

    QWidget* m_badgeHolder = nullptr;
    QLabel* m_name = nullptr;
    QLineEdit* m_nameField = nullptr;
    QWidget* m_keySection = nullptr;
    QLabel* m_keyLabel = nullptr;
    QWidget* m_display = nullptr;
    QLabel* m_masked = nullptr;
    QWidget* m_entry = nullptr;
    QLineEdit* m_keyField = nullptr;
    QAbstractButton* m_saveKey = nullptr;
    QAbstractButton* m_cancelKey = nullptr;
    QAbstractButton* m_changeKey = nullptr;
    QAbstractButton* m_removeKey = nullptr;
    QLabel* m_footnote = nullptr;
    QAbstractButton* m_keyLink = nullptr;
    QAbstractButton* m_advanced = nullptr;
    QLabel* m_addressLabel = nullptr;
    QWidget* m_addressCard = nullptr;
    QLineEdit* m_baseURL = nullptr;
    QAbstractButton* m_reset = nullptr;
    QWidget* m_startHint = nullptr;
    QLabel* m_startText = nullptr;
    QLineEdit* m_modelField = nullptr;
    QLabel* m_modelName = nullptr;
    QAbstractButton* m_browse = nullptr;
    QAbstractButton* m_refresh = nullptr;
    CardRow* m_modelRow = nullptr;
    QWidget* m_browser = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_suggested = nullptr;
    QWidget* m_browserList = nullptr;
    QVBoxLayout* m_browserRows = nullptr;
    QLabel* m_browserEmpty = nullptr;
    QLabel* m_modelCaption = nullptr;
    QAbstractButton* m_test = nullptr;
    QWidget* m_defaultMark = nullptr;
    QAbstractButton* m_useAsDefault = nullptr;
    QLabel* m_testResult = nullptr;
    QWidget* m_testSymbol = nullptr;
    QWidget* m_chipsHolder = nullptr;
    FlowLayout* m_chips = nullptr;
    QLabel* m_chipsCaption = nullptr;
    QWidget* m_routeHolder = nullptr;
    QAbstractButton* m_removeAPI = nullptr;
    QString m_browserShownFor; // what the browser's rows were built from
};

} // namespace scrivlet
