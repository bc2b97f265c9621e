/*
 * Stores the place to show in the settings and announces each real change; the new value is stored
 * before the signal goes out, so a slot that reads it back gets the new one.
 */
#include "shell/SettingsNavigation.h"

namespace scrivlet {

void SettingsNavigation::setPane(SettingsPane pane)
{
    if (pane == m_pane)
        return;
    m_pane = pane;
    emit paneChanged(pane);
}

void SettingsNavigation::setActionID(const std::optional<QString>& actionID)
{
    if (actionID == m_actionID)
        return;
    m_actionID = actionID;
    emit actionIDChanged();
}

void SettingsNavigation::setProviderID(const std::optional<QString>& providerID)
{
    if (providerID == m_providerID)
        return;
    m_providerID = providerID;
    emit providerIDChanged();
}

} // namespace scrivlet
