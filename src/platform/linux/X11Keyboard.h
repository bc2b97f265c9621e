#pragma once

#include "platform/Keyboard.h"

#include <memory>

namespace scrivlet {

// The keyboard of the X server: key state from the server's key map (xcb_query_keymap), synthetic
// strokes through the XTEST extension, on Qt's own connection.
class X11Keyboard final : public Keyboard
{
    Q_OBJECT

public:
    X11Keyboard();
    ~X11Keyboard() override;

    bool isAnyHeld(const QList<NativeKey>& keys) override;
    NativeKey keyForLetter(char32_t letter, NativeKey fallback) override;
    NativeKey backSpaceKey(NativeKey fallback) override;
    void postKey(NativeKey key, KeyModifiers modifiers) override;
    StrokeResult postKeyTo(std::uint64_t window, NativeKey key, KeyModifiers modifiers) override;
    // Through XInput 2 raw key events on the root window, on a connection of its own: raw events
    // arrive whatever grab is active (our shortcut's own, for one), and Qt's selections of XInput
    // events stay untouched.
    void watchReleases(bool on) override;

private:
    class ReleaseWatch;
    std::unique_ptr<ReleaseWatch> m_releaseWatch;
    int m_releaseWatchers = 0;
};

} // namespace scrivlet
