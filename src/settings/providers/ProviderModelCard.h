#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace scrivlet {

class ClampedLabel;

class CardRow;
class DesktopOpener;
class ProviderDetailState;

// Where a provider is reached and which model it runs: the address (behind "Advanced" for a cloud
// provider) with Reset, the hint to start a local server that was not found, the model field with
// Browse and Refresh, the browser of listed or suggested models, and the caption under it (the
// listing's error, or the model used when none is picked).
class ProviderModelCard : public QWidget
{
    Q_OBJECT

public:
    ProviderModelCard(ProviderDetailState& state, DesktopOpener& opener, QWidget* parent = nullptr);

    // Shows what the state and the stores hold now.
    void refresh();

    QAbstractButton* advancedToggle() const { return m_advanced; }
    QLabel* addressLabel() const { return m_addressLabel; }
    QWidget* addressCard() const { return m_addressCard; }
    QLineEdit* baseURLField() const { return m_baseURL; }
    QAbstractButton* resetButton() const { return m_reset; }
    QWidget* startHint() const { return m_startHint; }
    QLineEdit* modelField() const { return m_modelField; }
    QAbstractButton* browseButton() const { return m_browse; }
    QWidget* browser() const { return m_browser; }
    QLineEdit* searchField() const { return m_search; }
    QLabel* suggestedLabel() const { return m_suggested; }
    QLabel* browserEmptyLabel() const { return m_browserEmpty; }
    QList<QAbstractButton*> browserRows() const;
    QLabel* modelCaption() const { return m_modelCaption; }

private:
    QWidget* makeAddressSection(DesktopOpener& opener);
    QWidget* makeModelSection();
    void refreshBrowser();

    ProviderDetailState& m_state;
    QAbstractButton* m_advanced = nullptr;
    QLabel* m_addressLabel = nullptr;
    QWidget* m_addressCard = nullptr;
    QLineEdit* m_baseURL = nullptr;
    QAbstractButton* m_reset = nullptr;
    QWidget* m_startHint = nullptr;
    QLineEdit* m_modelField = nullptr;
    ClampedLabel* m_modelName = nullptr;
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
    QString m_browserShownFor; // what the browser's rows were built from
};

} // namespace scrivlet
