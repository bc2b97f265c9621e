#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace scrivlet {

class ConnectionTestResult;
class FlowLayout;
class ProviderDetailState;

// What a provider is used for: Test connection and the default-model mark or "Use as Default
// Model", the last test's result below them, and the chips of the actions bound to it ("Use it for") with their
// caption. The chips follow the action store; the rest is redrawn by refresh().
class ProviderUseSection : public QWidget
{
    Q_OBJECT

public:
    explicit ProviderUseSection(ProviderDetailState& state, QWidget* parent = nullptr);

    // Shows what the state and the stores hold now.
    void refresh();

    QAbstractButton* testButton() const { return m_test; }
    QWidget* defaultMark() const { return m_defaultMark; }
    QAbstractButton* useAsDefaultButton() const { return m_useAsDefault; }
    ConnectionTestResult* testResult() const { return m_testResult; }
    // In the order they show.
    QList<QAbstractButton*> actionChips() const;

private:
    QWidget* makeTestRow();
    QWidget* makeChips();
    void refreshChips();

    ProviderDetailState& m_state;
    QAbstractButton* m_test = nullptr;
    QWidget* m_defaultMark = nullptr;
    QAbstractButton* m_useAsDefault = nullptr;
    ConnectionTestResult* m_testResult = nullptr;
    QWidget* m_chipsHolder = nullptr;
    FlowLayout* m_chips = nullptr;
    QLabel* m_chipsCaption = nullptr;
};

} // namespace scrivlet
