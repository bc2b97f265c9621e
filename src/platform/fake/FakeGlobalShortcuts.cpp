/*
 * Keeps a list of live grabs that grab() extends, ungrab() shortens and press() searches. An
 * attempt is recorded whatever its outcome, and a failed one carries a status but no handle.
 */
#include "platform/fake/FakeGlobalShortcuts.h"

namespace scrivlet {

GlobalShortcuts::Grab FakeGlobalShortcuts::grab(
    std::uint32_t keyCode, std::uint32_t modifierMask, ShortcutIdentifier identifier)
{
    m_attempts.append(identifier);
    std::int32_t status = m_statuses.value({keyCode, modifierMask}, grabbedStatus);
    for (const LiveGrab& live : std::as_const(m_live)) {
        // A scripted failure stands as it is; only a combination that would succeed is checked
        // against the live grabs.
        if (status == grabbedStatus && live.keyCode == keyCode && live.modifierMask == modifierMask)
            status = inUseStatus;
    }
    if (status != grabbedStatus)
        return {status, std::nullopt};
    const Handle handle = m_nextHandle++;
    m_live.append({handle, keyCode, modifierMask, identifier});
    return {grabbedStatus, handle};
}

void FakeGlobalShortcuts::ungrab(Handle handle)
{
    // Recorded even when no live grab has this handle.
    m_ungrabbed.append(handle);
    m_live.removeIf([handle](const LiveGrab& live) { return live.handle == handle; });
}

void FakeGlobalShortcuts::setStatus(std::uint32_t keyCode, std::uint32_t modifierMask, std::int32_t status)
{
    m_statuses.insert({keyCode, modifierMask}, status);
}

bool FakeGlobalShortcuts::press(std::uint32_t keyCode, std::uint32_t modifierMask, NativeKey key, std::uint32_t time)
{
    for (const LiveGrab& live : std::as_const(m_live)) {
        if (live.keyCode == keyCode && live.modifierMask == modifierMask) {
            // Key and time are stored before the signal, so a slot can read them through
            // lastPressedKey() and lastPressTime().
            m_lastPressedKey = key;
            m_lastPressTime = time;
            emit pressed(live.identifier);
            return true;
        }
    }
    return false;
}

} // namespace scrivlet
