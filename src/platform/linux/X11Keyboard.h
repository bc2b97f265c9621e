#pragma once

#include "platform/Keyboard.h"

namespace scrivlet {

// The keyboard of the X server: key state from the server's key map (xcb_query_keymap), synthetic
// strokes through the XTEST extension, on Qt's own connection.
class X11Keyboard final : public Keyboard
{
public:
    bool isAnyHeld(const QList<NativeKey>& keys) override;
    NativeKey keyForLetter(char32_t letter, NativeKey fallback) override;
    void postKey(NativeKey key, KeyModifiers modifiers) override;
};

} // namespace scrivlet
