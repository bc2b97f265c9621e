#pragma once

#include "platform/Clipboard.h"

#include <QList>

#include <functional>

namespace scrivlet {

// A clipboard in memory. Every write counts as a change, as on the desktop; the test can write
// as another program would and play the paste target fetching our text.
class FakeClipboard final : public Clipboard
{
    Q_OBJECT

public:
    using Clipboard::Clipboard;

    Expected<ClipboardSnapshot, ClipboardReadFailure> snapshot() override
    {
        ++snapshots;
        if (unreadable)
            return *unreadable;
        return m_contents;
    }
    void restore(const ClipboardSnapshot& snapshot) override;
    std::optional<QString> text() override;
    void setText(const QString& text) override;
    void setTransientText(const QString& text) override;
    void markPasteKey() override { m_pasteKeyMarked = m_transient; }
    void clear() override;
    Expected<std::optional<QString>, ClipboardReadFailure> selectionOffered(
        const RunningApplication&, std::chrono::milliseconds limit) override
    {
        selectionLimits.append(limit);
        if (selectionUnanswered)
            return ClipboardReadFailure::NoAnswer;
        return offeredSelection;
    }
    std::uint64_t changeCount() const override { return m_changeCount; }
    std::uint64_t serverChangeCount() override { return m_changeCount; }
    bool isHeldElsewhere() override { return m_elsewhere; }
    bool isHeldBy(const RunningApplication& application) override
    {
        return m_elsewhere && application.window != 0 && m_ownerWindow == application.window;
    }

    // Set: the owner of the contents cannot be read, for this reason.
    std::optional<ClipboardReadFailure> unreadable;

    // What the app in front offers as its selection; whether it leaves the question unanswered
    // (a busy app); the time each reader gave it.
    std::optional<QString> offeredSelection;
    bool selectionUnanswered = false;
    QList<std::chrono::milliseconds> selectionLimits;
    // How many times the whole clipboard was read.
    int snapshots = 0;

    // Another program replaces the contents (from `window`, when one is named).
    void writeFromElsewhere(const ClipboardSnapshot& contents, std::uint64_t window = 0);
    // The app in front asks for our transient text now; the answer is handed over when the
    // returned function is called, now or later. Only a request asked after `markPasteKey` is a
    // paste (one asked as the text is offered is an app reading every new clipboard on its own).
    std::function<void()> askForTransientText();
    // The paste target asks for our transient text and takes it at once.
    void fetchTransientText() { askForTransientText()(); }

    ClipboardSnapshot contents() const { return m_contents; }
    // Whether the contents are our marked, transient text.
    bool holdsTransientText() const { return m_transient; }

private:
    void replace(const ClipboardSnapshot& contents, bool transient, bool elsewhere = false, std::uint64_t window = 0);

    ClipboardSnapshot m_contents;
    bool m_transient = false;
    bool m_pasteKeyMarked = false;
    bool m_elsewhere = false;
    std::uint64_t m_ownerWindow = 0;
    std::uint64_t m_changeCount = 0;
};

} // namespace scrivlet
