#include "platform/fake/FakeGlobalShortcuts.h"

namespace scrivlet {

GlobalShortcuts::Grab FakeGlobalShortcuts::grab(
    std::uint32_t keyCode, std::uint32_t carbonModifiers, ShortcutIdentifier identifier)
{
    m_attempts.append(identifier);
    std::int32_t status = m_statuses.value({keyCode, carbonModifiers}, grabbedStatus);
    for (const LiveGrab& live : std::as_const(m_live)) {
        if (status == grabbedStatus && live.keyCode == keyCode && live.carbonModifiers == carbonModifiers)
            status = inUseStatus;
    }
    if (status != grabbedStatus)
        return {status, std::nullopt};
    const Handle handle = m_nextHandle++;
    m_live.append({handle, keyCode, carbonModifiers, identifier});
    return {grabbedStatus, handle};
}

void FakeGlobalShortcuts::ungrab(Handle handle)
{
    m_ungrabbed.append(handle);
    m_live.removeIf([handle](const LiveGrab& live) { return live.handle == handle; });
}

void FakeGlobalShortcuts::setStatus(std::uint32_t keyCode, std::uint32_t carbonModifiers, std::int32_t status)
{
    m_statuses.insert({keyCode, carbonModifiers}, status);
}

bool FakeGlobalShortcuts::press(std::uint32_t keyCode, std::uint32_t carbonModifiers, NativeKey key)
{
    for (const LiveGrab& live : std::as_const(m_live)) {
        if (live.keyCode == keyCode && live.carbonModifiers == carbonModifiers) {
            m_lastPressedKey = key;
            emit pressed(live.identifier);
            return true;
        }
    }
    return false;
}

} // namespace scrivlet
