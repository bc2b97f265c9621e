#pragma once

#include "platform/GlobalShortcuts.h"

#include <QList>
#include <QMap>
#include <QPair>

namespace scrivlet {

// Global shortcuts without a display: grabs are recorded, answers can be scripted per
// combination, and presses are made by the test.
class FakeGlobalShortcuts final : public GlobalShortcuts
{
    Q_OBJECT

public:
    struct LiveGrab
    {
        Handle handle;
        std::uint32_t keyCode;
        std::uint32_t modifierMask;
        ShortcutIdentifier identifier;
    };

    using GlobalShortcuts::GlobalShortcuts;

    Grab grab(std::uint32_t keyCode, std::uint32_t modifierMask, ShortcutIdentifier identifier) override;
    void ungrab(Handle handle) override;
    std::optional<NativeKey> lastPressedKey() const override { return m_lastPressedKey; }
    std::optional<std::uint32_t> lastPressTime() const override { return m_lastPressTime; }

    // What `grab` answers for a combination from now on (grabbedStatus unless set); a live grab
    // of the combination also makes later grabs of it answer inUseStatus, as X does.
    void setStatus(std::uint32_t keyCode, std::uint32_t modifierMask, std::int32_t status);

    QList<LiveGrab> liveGrabs() const { return m_live; }
    // Every call of `grab`, in order, answered or not.
    QList<ShortcutIdentifier> grabAttempts() const { return m_attempts; }
    QList<Handle> ungrabbed() const { return m_ungrabbed; }

    // Presses a live combination as the user would, at `time` on the display server's clock; false
    // when none is live.
    bool press(std::uint32_t keyCode, std::uint32_t modifierMask, NativeKey key = 45, std::uint32_t time = 1000);

private:
    QMap<QPair<std::uint32_t, std::uint32_t>, std::int32_t> m_statuses;
    QList<LiveGrab> m_live;
    QList<ShortcutIdentifier> m_attempts;
    QList<Handle> m_ungrabbed;
    Handle m_nextHandle = 1;
    std::optional<NativeKey> m_lastPressedKey;
    std::optional<std::uint32_t> m_lastPressTime;
};

} // namespace scrivlet
