/*
 * Decides whether captured text comes from an AI chat, first by the app's desktop-entry id and
 * then by its window title. The id needs only a set lookup, so the capture overload asks for a
 * title only when the id settles nothing and there is another app to ask.
 */
#include "fix/AIChatApps.h"

#include "core/UnicodeText.h"

#include <QTextBoundaryFinder>

namespace scrivlet {

namespace {

// The character (grapheme cluster) that ends at `position`, or empty at the start.
QString characterBefore(const QString& text, qsizetype position)
{
    // From position 0 the finder would return -1, not a usable start. Whole clusters matter
    // because an accented letter may be stored as a base letter plus a combining mark.
    if (position <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    const qsizetype start = finder.toPreviousBoundary();
    return text.mid(start, position - start);
}

// The character that starts at `position`, or empty at the end.
QString characterAfter(const QString& text, qsizetype position)
{
    if (position >= text.size())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    const qsizetype end = finder.toNextBoundary();
    return text.mid(position, end - position);
}

// An empty string is no letter, so the start and the end of a title count as word edges.
bool isLetter(const QString& character)
{
    return !character.isEmpty() && UnicodeText::isAlphabetic(character);
}

// In "Poetry" the word "Poe" is followed by "t" and is passed over; "Poe - Home" matches. Each
// continue moves on to the next word, not to a later occurrence of the same one.
bool titleNamesAIChat(const QString& title)
{
    for (const QString& word : aiChatTitleWords()) {
        const qsizetype start = title.indexOf(word, 0, Qt::CaseSensitive);
        if (start < 0)
            continue;
        if (isLetter(characterBefore(title, start)))
            continue;
        if (!isLetter(characterAfter(title, start + word.size())))
            return true;
    }
    return false;
}

} // namespace

const QSet<QString>& aiChatDesktopEntryIds()
{
    // Matching is exact and case-sensitive: "cursor" is found, "Cursor" and "cursor.desktop" are
    // not.
    static const QSet<QString> ids {
        QStringLiteral("chatgpt"),
        QStringLiteral("claude-desktop"),
        QStringLiteral("perplexity"),
        QStringLiteral("cursor"),
        QStringLiteral("windsurf"),
        QStringLiteral("lm-studio"),
    };
    return ids;
}

const QStringList& aiChatTitleWords()
{
    static const QStringList words {
        QStringLiteral("ChatGPT"),
        QStringLiteral("Claude"),
        QStringLiteral("Gemini"),
        QStringLiteral("Perplexity"),
        QStringLiteral("Copilot"),
        QStringLiteral("Le Chat"),
        QStringLiteral("DeepSeek"),
        QStringLiteral("Grok"),
        QStringLiteral("HuggingChat"),
        QStringLiteral("Poe"),
    };
    return words;
}

bool isAIChat(const std::optional<QString>& desktopEntryId, const QString& windowTitle)
{
    if (desktopEntryId && aiChatDesktopEntryIds().contains(*desktopEntryId))
        return true;
    return !windowTitle.isEmpty() && titleNamesAIChat(windowTitle);
}

bool isAIChat(const TextCapture& capture, const std::function<QString(const TextCapture&)>& focusedWindowTitle)
{
    if (capture.desktopEntryId && aiChatDesktopEntryIds().contains(*capture.desktopEntryId))
        return true;
    // These cases return before the callback runs, so it is called at most once, and never without
    // an app.
    if (capture.source == TextCapture::Source::OwnApp || !capture.app)
        return false;
    return isAIChat(capture.desktopEntryId, focusedWindowTitle(capture));
}

} // namespace scrivlet
