#pragma once

#include "shell/SettingsPane.h"

#include <QObject>
#include <QString>

#include <optional>

namespace scrivlet {

// Where the settings window is: the pane, and the action or provider to select inside it. Any part
// of the program sends the user to a place in the settings by writing here. A write that changes
// nothing notifies no one.
class SettingsNavigation : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    SettingsPane pane() const { return m_pane; }
    void setPane(SettingsPane pane);

    // The writing action to select in the Actions pane.
    const std::optional<QString>& actionID() const { return m_actionID; }
    void setActionID(const std::optional<QString>& actionID);

    // The provider to select in the Providers pane.
    const std::optional<QString>& providerID() const { return m_providerID; }
    void setProviderID(const std::optional<QString>& providerID);

signals:
    void paneChanged(SettingsPane pane);
    void actionIDChanged();
    void providerIDChanged();

private:
    SettingsPane m_pane = SettingsPane::General;
    std::optional<QString> m_actionID;
    std::optional<QString> m_providerID;
};

} // namespace scrivlet
