#pragma once

#include "platform/GlobalShortcuts.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>

namespace scrivlet {

// Global shortcuts as passive key grabs on the root window, on Qt's own X connection, so the
// presses arrive in Qt's event stream and are picked out by a native event filter.
//
// Each combination is grabbed once for every state of the lock keys (Caps Lock, Num Lock and
// Scroll Lock, found from the modifier map), so it fires whichever of them are on. A BadAccess
// answer means another client holds the combination. When the keyboard mapping changes (a
// layout switch announces itself only through XKB on Qt's connection), the live combinations
// are grabbed again on the keys that now type their letters, in the first group that has them,
// as desktops place shortcuts; switching between the groups of one map moves nothing.
class X11GlobalShortcuts final : public GlobalShortcuts, private QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit X11GlobalShortcuts(QObject* parent = nullptr);
    ~X11GlobalShortcuts() override;

    Grab grab(std::uint32_t keyCode, std::uint32_t modifierMask, ShortcutIdentifier identifier) override;
    void ungrab(Handle handle) override;
    std::optional<NativeKey> lastPressedKey() const override { return m_lastPressedKey; }
    std::optional<std::uint32_t> lastPressTime() const override { return m_lastPressTime; }

private:
    struct Registration
    {
        std::uint32_t keyCode;
        std::uint32_t modifierMask;
        ShortcutIdentifier identifier;
        NativeKey key = 0; // the grabbed key, 0 while the layout has none
        std::uint16_t modifiers = 0; // X modifier mask without lock keys
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Grabs the registration's combination under every lock state; the X error code on failure
    // (nothing stays grabbed then).
    std::int32_t grabKeys(Registration& registration);
    void ungrabKeys(const Registration& registration);
    void regrabAll();

    QHash<Handle, Registration> m_registrations;
    Handle m_nextHandle = 1;
    std::optional<NativeKey> m_lastPressedKey;
    std::optional<std::uint32_t> m_lastPressTime;
    // Auto-repeat shows as more presses while the key is held (Qt's connection asks for
    // detectable auto-repeat; without it, as a release and a press with the same time).
    bool m_held = false;
    std::uint32_t m_pressTime = 0;
    std::uint32_t m_releaseTime = 0;
    std::uint8_t m_xkbFirstEvent = 0;
};

} // namespace scrivlet
