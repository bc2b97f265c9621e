/*
 * Forwards a quit request to the single-instance socket, using the path and time limit that were
 * fixed at construction.
 */
#include "app/InstanceSocketCopies.h"

namespace scrivlet {

InstanceSocketCopies::InstanceSocketCopies(QString socketPath, std::chrono::milliseconds timeout)
    : m_socketPath(std::move(socketPath))
    , m_timeout(timeout)
{ }

std::optional<qint64> InstanceSocketCopies::askToQuit()
{
    return SingleInstance::askRunningCopyToQuit(m_socketPath, m_timeout);
}

} // namespace scrivlet
