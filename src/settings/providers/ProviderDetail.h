#pragma once

#include "model/EngineChoice.h"
#include "settings/providers/ProviderDetailState.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace scrivlet {

class ConfirmationDialog;
class DesktopOpener;
class Pill;
class ProviderKeyCard;
class ProviderModelCard;
class ProviderRouteCard;
class ProviderUseSection;
class SettingsNavigation;
struct SettingsContext;

// What the Providers pane and its detail reach besides their own widgets: the stores they read and
// change, the window's navigation, the confirmation of a removal, and the desktop's opener of links.
struct ProvidersServices
{
    ProviderStores stores;
    SettingsNavigation& navigation;
    ConfirmationDialog& confirmations;
    DesktopOpener& opener;
    // The engines that can run now, first the one a default falls back to.
    std::function<QList<EngineChoice>()> availableEngines;

    static ProvidersServices of(SettingsContext& context);
};

// The detail column of the Providers pane for one provider: its header with the state badge (and
// the editable name of an added API), then its parts (the key card, the address and model card,
// what it is used for, the route) and for an added API its removal. Its view state lives in a
// ProviderDetailState made with it; the stores' signals redraw the rest.
class ProviderDetail : public QWidget
{
    Q_OBJECT

public:
    ProviderDetail(ProvidersServices services, const QString& providerID, std::function<void()> onRemove,
        QWidget* parent = nullptr);
    ~ProviderDetail() override;

    ProviderDetailState& state() const { return *m_state; }
    QString providerID() const;

    // The card at the top: the provider's tile, name and state.
    QWidget* header() const { return m_header; }

    // For tests.
    // The state badge, when one shows.
    Pill* badge() const;
    QLineEdit* nameField() const { return m_nameField; }
    ProviderKeyCard* keyCard() const { return m_keyCard; }
    ProviderModelCard* modelCard() const { return m_modelCard; }
    ProviderUseSection* useSection() const { return m_useSection; }
    QAbstractButton* removeAPIButton() const { return m_removeAPI; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeRemoveRow();
    void refresh();
    void confirmRemoval();

    ProvidersServices m_services;
    ProviderDetailState* m_state;
    std::function<void()> m_onRemove;

    QWidget* m_header = nullptr;
    QWidget* m_badgeHolder = nullptr;
    QLabel* m_name = nullptr;
    QLineEdit* m_nameField = nullptr;
    ProviderKeyCard* m_keyCard = nullptr;
    ProviderModelCard* m_modelCard = nullptr;
    ProviderUseSection* m_useSection = nullptr;
    ProviderRouteCard* m_routeCard = nullptr;
    QAbstractButton* m_removeAPI = nullptr;
};

} // namespace scrivlet
