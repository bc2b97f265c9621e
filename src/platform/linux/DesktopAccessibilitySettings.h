#pragma once

#include "platform/AccessibilitySettings.h"

namespace scrivlet {

// Starts the running desktop's settings program on its accessibility page, detached, with a fixed
// argument list (no shell).
class DesktopAccessibilitySettings final : public AccessibilitySettings
{
public:
    bool open() override;
};

} // namespace scrivlet
