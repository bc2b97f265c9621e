/*
 * Holds the clipboard in memory, with every write passing through replace(), which resets all the
 * state about the contents together, counts the change and signals last, so slots read the new
 * state.
 */
#include "platform/fake/FakeClipboard.h"

namespace scrivlet {
namespace {

const QString plainText = QStringLiteral("text/plain");

} // namespace

void FakeClipboard::replace(const ClipboardSnapshot& contents, bool transient, bool elsewhere, std::uint64_t window)
{
    m_contents = contents;
    m_transient = transient;
    // A mark belongs to one text: after a new write, markPasteKey() must be called again before a
    // request counts as a paste.
    m_pasteKeyMarked = false;
    m_elsewhere = elsewhere;
    m_ownerWindow = window;
    ++m_changeCount;
    emit changed();
}

void FakeClipboard::restore(const ClipboardSnapshot& snapshot)
{
    replace(snapshot, false);
}

std::optional<QString> FakeClipboard::text()
{
    for (const ClipboardFormat& format : std::as_const(m_contents.formats)) {
        if (format.mimeType == plainText)
            return QString::fromUtf8(format.data);
    }
    return std::nullopt;
}

void FakeClipboard::setText(const QString& text)
{
    replace({{{plainText, text.toUtf8()}}}, false);
}

void FakeClipboard::setTransientText(const QString& text)
{
    replace({{{plainText, text.toUtf8()}}}, true);
}

void FakeClipboard::clear()
{
    replace({}, false);
}

void FakeClipboard::writeFromElsewhere(const ClipboardSnapshot& contents, std::uint64_t window)
{
    replace(contents, false, true, window);
}

std::function<void()> FakeClipboard::askForTransientText()
{
    // Decided when asked, not when answered: a request made before markPasteKey() stays silent
    // even if its answer is run after it.
    const bool paste = m_transient && m_pasteKeyMarked;
    return [this, paste] {
        if (paste)
            emit transientTextFetched();
    };
}

} // namespace scrivlet
