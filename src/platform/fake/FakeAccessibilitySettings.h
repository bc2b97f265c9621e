#pragma once

#include "platform/AccessibilitySettings.h"

namespace scrivlet {

// Counts the requests to open the settings and answers as scripted.
class FakeAccessibilitySettings final : public AccessibilitySettings
{
public:
    bool open() override
    {
        ++openCount;
        return available;
    }

    bool available = true;
    int openCount = 0;
};

} // namespace scrivlet
