#pragma once

#include "platform/Keyboard.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>

namespace scrivlet {

// A keyboard without a display: the test says which keys the layout has and how long keys stay
// held; posted strokes are recorded and can be given effects (a Ctrl+C that fills the clipboard).
class FakeKeyboard final : public Keyboard
{
    Q_OBJECT

public:
    struct PostedKey
    {
        NativeKey key;
        KeyModifiers modifiers;
        bool operator==(const PostedKey&) const = default;
    };

    bool isAnyHeld(const QList<NativeKey>& keys) override;
    NativeKey keyForLetter(char32_t letter, NativeKey fallback) override;
    NativeKey backSpaceKey(NativeKey fallback) override { return m_backSpace.value_or(fallback); }
    void postKey(NativeKey key, KeyModifiers modifiers) override;
    StrokeResult postKeyTo(std::uint64_t window, NativeKey key, KeyModifiers modifiers) override;
    void watchReleases(bool on) override { m_releaseWatchers += on ? 1 : -1; }
    // How many waits are listening for releases now.
    int releaseWatchers() const { return m_releaseWatchers; }

    // The next `checks` calls of isAnyHeld answer true (a negative count: every call).
    void holdFor(int checks) { m_heldChecks = checks; }
    int heldQueries() const { return m_heldQueries; }
    QList<NativeKey> lastQueriedKeys() const { return m_lastQueriedKeys; }

    // The layout: which key types a letter. Letters not set have no key (the fallback answers).
    void setKeyForLetter(char32_t letter, NativeKey key) { m_layout.insert(letter, key); }
    void setBackSpaceKey(NativeKey key) { m_backSpace = key; }

    // The window with the keyboard; unset, every window has it.
    std::optional<std::uint64_t> focusedWindow;
    // Strokes `postKeyTo` kept back because another window had the keyboard.
    int withheld = 0;
    // The next `strokes` calls of `postKeyTo` (a negative count: every call) find one of the
    // stroke's keys down, pressed since isAnyHeld last looked: nothing is sent, and the next
    // `heldChecks` calls of isAnyHeld answer true.
    void keyDownAtStrokes(int strokes, int heldChecks)
    {
        m_keyDownStrokes = strokes;
        m_heldAfterKeyDown = heldChecks;
    }
    // Strokes `postKeyTo` kept back because one of their keys was down.
    int keptBackForKeyDown = 0;

    QList<PostedKey> posted() const { return m_posted; }
    // Called for every posted stroke, after it is recorded.
    std::function<void(const PostedKey&)> onPost;

private:
    int m_releaseWatchers = 0;
    int m_heldChecks = 0;
    int m_keyDownStrokes = 0;
    int m_heldAfterKeyDown = 0;
    int m_heldQueries = 0;
    QList<NativeKey> m_lastQueriedKeys;
    QHash<char32_t, NativeKey> m_layout;
    std::optional<NativeKey> m_backSpace;
    QList<PostedKey> m_posted;
};

} // namespace scrivlet
