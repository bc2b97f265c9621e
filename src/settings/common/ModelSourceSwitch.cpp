/*
 * Keeps the lit segment and the navigation's pane in step. A click only writes the pane; the
 * navigation's change signal then brings `follow` to set the index, as it does when the pane
 * changes elsewhere.
 */
#include "settings/common/ModelSourceSwitch.h"

#include "shell/SettingsNavigation.h"

#include <algorithm>

namespace scrivlet {

namespace {

// Indexed by segment, so the order must match the labels in the constructor and the indices in
// `follow`.
constexpr SettingsPane segmentPanes[] = {SettingsPane::Models, SettingsPane::Providers};

} // namespace

ModelSourceSwitch::ModelSourceSwitch(SettingsNavigation& navigation, QWidget* parent)
    : SegmentedControl(
        {QStringLiteral("On this computer"), QStringLiteral("Providers")}, QStringLiteral("Where models run"), parent)
    , m_navigation(navigation)
{
    // 200 wide, or wider where the desktop's font needs it: each segment shows its whole label.
    setFixedWidth(std::max(200, sizeHint().width()));
    connect(this, &SegmentedControl::activated, this, [this](int index) { m_navigation.setPane(segmentPanes[index]); });
    connect(&m_navigation, &SettingsNavigation::paneChanged, this, &ModelSourceSwitch::follow);
    follow();
}

void ModelSourceSwitch::follow()
{
    const SettingsPane pane = m_navigation.pane();
    setCurrentIndex(pane == SettingsPane::Models ? 0 : pane == SettingsPane::Providers ? 1 : -1);
}

} // namespace scrivlet
