#include "platform/fake/FakeAccessibility.h"

namespace scrivlet {

void FakeAccessibility::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged(enabled);
}

} // namespace scrivlet
