/*
 * Answers queries from fields a test sets and logs activations, those of own windows in a separate
 * list that leaves the front application alone.
 */
#include "platform/fake/FakeWorkspace.h"

namespace scrivlet {

std::optional<RunningApplication> FakeWorkspace::frontApplication()
{
    ++m_frontQueries;
    return front;
}

std::optional<QString> FakeWorkspace::windowTitle(std::uint64_t window)
{
    const auto found = titles.constFind(window);
    return found == titles.constEnd() ? std::nullopt : std::optional(*found);
}

void FakeWorkspace::activate(const RunningApplication& application)
{
    m_activations.append(application);
    // With a hook set, `front` stays as it was unless the hook changes it.
    if (onActivate)
        onActivate(application);
    else
        front = application;
}

void FakeWorkspace::activateOwnWindow(std::uint64_t window, std::optional<std::uint32_t> userTime)
{
    m_ownActivations.append({window, userTime});
}

} // namespace scrivlet
