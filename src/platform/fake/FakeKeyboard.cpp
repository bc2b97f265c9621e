/*
 * Scripts held keys and records strokes instead of sending them. postKeyTo() passes through
 * postKey() only once its window and key-down checks let the stroke go.
 */
#include "platform/fake/FakeKeyboard.h"

namespace scrivlet {

bool FakeKeyboard::isAnyHeld(const QList<NativeKey>& keys)
{
    ++m_heldQueries;
    m_lastQueriedKeys = keys;
    // Negative means held for good; a count of 2 answers true twice, then false.
    if (m_heldChecks < 0)
        return true;
    if (m_heldChecks == 0)
        return false;
    --m_heldChecks;
    return true;
}

NativeKey FakeKeyboard::keyForLetter(char32_t letter, NativeKey fallback)
{
    return m_layout.value(letter, fallback);
}

void FakeKeyboard::postKey(NativeKey key, KeyModifiers modifiers)
{
    const PostedKey stroke {key, modifiers};
    m_posted.append(stroke);
    if (onPost)
        onPost(stroke);
}

StrokeResult FakeKeyboard::postKeyTo(std::uint64_t window, NativeKey key, KeyModifiers modifiers)
{
    // Checked first, so a stroke for the wrong window does not use up a key-down refusal.
    if (focusedWindow && *focusedWindow != window) {
        ++withheld;
        return StrokeResult::KeyboardElsewhere;
    }
    if (m_keyDownStrokes != 0) {
        if (m_keyDownStrokes > 0)
            --m_keyDownStrokes;
        ++keptBackForKeyDown;
        // Restarts the held count, so isAnyHeld() calls after this refusal follow the script.
        m_heldChecks = m_heldAfterKeyDown;
        return StrokeResult::KeyDown;
    }
    postKey(key, modifiers);
    return StrokeResult::Sent;
}

} // namespace scrivlet
