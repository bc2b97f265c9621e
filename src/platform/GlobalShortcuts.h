#pragma once

#include "platform/Keyboard.h"

#include <QObject>

#include <cstdint>
#include <optional>

namespace scrivlet {

// Which registration a press belongs to: the owner's four-character signature and its own id.
struct ShortcutIdentifier
{
    std::uint32_t signature = 0;
    std::uint32_t id = 0;

    bool operator==(const ShortcutIdentifier&) const = default;
};

// System-wide key combinations: while one is registered, pressing it in any application reports
// `pressed` on the main thread. Combinations come in the stored form (a stored key code and a
// modifier mask, see StoredKeyCodes.h).
class GlobalShortcuts : public QObject
{
    Q_OBJECT

public:
    using Handle = std::uint64_t;

    // Status codes of `grab`: 0 or a display-server error code (the X error codes on X11).
    static constexpr std::int32_t grabbedStatus = 0;
    // The combination is held by another program (X BadAccess).
    static constexpr std::int32_t inUseStatus = 10;
    // No key of the current layout types the combination's key, or the key code is unknown
    // (X BadValue, what the server answers for a key outside the keyboard).
    static constexpr std::int32_t noSuchKeyStatus = 2;
    // There is no display server connection to register with (X BadImplementation).
    static constexpr std::int32_t unavailableStatus = 17;

    struct Grab
    {
        std::int32_t status = grabbedStatus;
        std::optional<Handle> handle; // present exactly when the combination is now live
    };

    using QObject::QObject;

    // Makes the combination live for `identifier`. Nothing is left behind when it fails.
    virtual Grab grab(std::uint32_t keyCode, std::uint32_t modifierMask, ShortcutIdentifier identifier) = 0;
    // Ends a live combination, at once; an unknown handle is ignored.
    virtual void ungrab(Handle handle) = 0;

    // The key of the latest press, so a caller can wait until it is released; none before the
    // first press.
    virtual std::optional<NativeKey> lastPressedKey() const = 0;
    // When the latest press happened, on the display server's clock (milliseconds; an X
    // timestamp): the time of the user's request for whatever the press opens, by which window
    // managers judge whether that window may take the keyboard. None before the first press.
    virtual std::optional<std::uint32_t> lastPressTime() const = 0;

signals:
    // A live combination was pressed (not an auto-repeat, not an event another program sent);
    // reported once the keys typed into this program's windows before it have reached them.
    void pressed(scrivlet::ShortcutIdentifier identifier);
};

} // namespace scrivlet
