#pragma once

#include "platform/SystemSleep.h"

namespace scrivlet {

// Wakes when a test says so.
class FakeSystemSleep final : public SystemSleep
{
    Q_OBJECT

public:
    using SystemSleep::SystemSleep;

    void wake() { emit resumed(); }
};

} // namespace scrivlet
