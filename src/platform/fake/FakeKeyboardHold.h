#pragma once

#include "platform/KeyboardHold.h"

namespace scrivlet {

// A keyboard hold without a display: the test types into it with `type` while it holds, and
// reads how often it was taken, given back and let go for synthetic strokes.
class FakeKeyboardHold final : public KeyboardHold
{
    Q_OBJECT

public:
    bool hold() override
    {
        if (m_held)
            return true;
        m_keys.clear();
        m_held = !refuses;
        holds += m_held ? 1 : 0;
        return m_held;
    }
    void release() override
    {
        if (m_held)
            ++releases;
        m_held = false;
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
    QList<HeldKey> m_keys;
};

} // namespace scrivlet
