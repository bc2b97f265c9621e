#pragma once

#include "ui/SegmentedControl.h"

namespace scrivlet {

class SettingsNavigation;

// "On this computer" | "Providers": moves the settings window between the Models and the
// Providers pane by writing the navigation's pane. Neither segment is lit on any other pane.
class ModelSourceSwitch : public SegmentedControl
{
    Q_OBJECT

public:
    explicit ModelSourceSwitch(SettingsNavigation& navigation, QWidget* parent = nullptr);

private:
    void follow();

    SettingsNavigation& m_navigation;
};

} // namespace scrivlet
