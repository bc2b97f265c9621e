#pragma once

#include "platform/KeyboardHold.h"

#include <QAbstractNativeEventFilter>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

namespace scrivlet {

// The keyboard held by an active X keyboard grab on the root window through Qt's connection,
// with owner events: keys meant for our own windows reach them, the others come to the root
// window, where the native event filter keeps them. The global shortcuts' grabs freeze the
// keyboard at their press until the handler has run (X11GlobalShortcuts), so the grab taken in
// the handler comes before any key typed after the shortcut.
class X11KeyboardHold final : public KeyboardHold, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit X11KeyboardHold(QObject* parent = nullptr);
    ~X11KeyboardHold() override;

    bool hold() override;
    bool holdOn() override;
    void release() override;
    void discard() override;
    bool isHeld() const override { return m_held; }
    QList<HeldKey> takeHeldKeys() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    void suspend() override;
    void resume() override;

private:
    bool grab();
    void ungrab();
    // Whether the server sent `event` before it handled `request`; forgets the request once an
    // event shows it handled.
    static bool sentBefore(std::optional<unsigned int>& request, const xcb_generic_event_t& event);
    // Drops the keys kept, and those of the hold still on their way.
    void dropKeysSoFar();

    struct PressIdentity
    {
        std::uint8_t key = 0;
        std::uint32_t time = 0;
        std::uint16_t sequence = 0;
        bool operator==(const PressIdentity&) const = default;
    };

    bool m_held = false;
    QList<HeldKey> m_keys;
    std::optional<PressIdentity> m_lastPress;
    // The request numbers of the last ungrab while keys typed before it may still be on their way
    // to us: to be kept, or (a discarded hold's) dropped.
    std::optional<unsigned int> m_keepKeysUntil;
    std::optional<unsigned int> m_dropKeysUntil;
    QTimer m_limit;
};

} // namespace scrivlet
