#pragma once

#include "platform/KeyboardHold.h"

namespace scrivlet {

// A keyboard hold without a display: the test types into it with `type` while it holds (and with
// `typeLate` for a key that reaches us after the release), and reads how often it was taken,
// given back and let go for synthetic strokes.
class FakeKeyboardHold final : public KeyboardHold
{
    Q_OBJECT

public:
    bool hold() override
    {
        if (!m_held)
            m_keys.clear();
        return holdOn();
    }
    bool holdOn() override
    {
        if (m_held)
            return true;
        m_held = !refuses;
        holds += m_held ? 1 : 0;
        return m_held;
    }
    void release() override
    {
        if (m_held) {
            ++releases;
            m_discarded = false;
        }
        m_held = false;
    }
    void discard() override
    {
        release();
        m_keys.clear();
        m_discarded = true;
    }
    bool isHeld() const override { return m_held; }
    QList<HeldKey> takeHeldKeys() override { return std::exchange(m_keys, {}); }

    // A key typed now: kept while held.
    void type(const HeldKey& key)
    {
        if (!m_held)
            return;
        m_keys.append(key);
        emit keyHeld();
    }

    // A key typed while the keyboard was held that reaches us only now, after the release (one
    // of a discarded hold goes nowhere).
    void typeLate(const HeldKey& key)
    {
        if (m_discarded)
            return;
        m_keys.append(key);
        emit keyHeld();
    }

    // One of our windows takes the keyboard now (told only while held, as the real hold does).
    void focus(WId window)
    {
        if (m_held)
            emit ownWindowFocused(window);
    }

    bool refuses = false;
    int holds = 0;
    int releases = 0;
    int suspensions = 0;
    // Whether the keyboard is let go for synthetic strokes just now.
    bool isSuspended() const { return m_suspended; }

protected:
    void suspend() override
    {
        ++suspensions;
        m_suspended = true;
    }
    void resume() override { m_suspended = false; }

private:
    bool m_held = false;
    bool m_suspended = false;
    bool m_discarded = false;
    QList<HeldKey> m_keys;
};

} // namespace scrivlet
