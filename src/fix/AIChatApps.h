#pragma once

#include "shell/TextCapture.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace scrivlet {

// Whether a selection comes from a chat with an AI assistant, so the quick-actions palette can
// offer the prompt action first.

// The desktop-entry ids of the AI chat apps: ChatGPT, Claude, Perplexity, Cursor, Windsurf and
// LM Studio as their Linux packages install them.
const QSet<QString>& aiChatDesktopEntryIds();

// The names of AI chat services, tried in this order against a window title.
const QStringList& aiChatTitleWords();

// True when the app is one of the AI chat apps, or when the title of its focused window names an
// AI chat service. A word counts only where it first occurs in the title, matched case-sensitively,
// and only when no letter touches it on either side (digits and punctuation may).
//
// `windowTitle` is the caller's to find, and only needed when the app is not in the table: it is
// empty when it cannot be read (a selection in our own window, no app in front, no accessibility
// access, an app that does not answer in time).
bool isAIChat(const std::optional<QString>& desktopEntryId, const QString& windowTitle);

// The same for a capture. A capture from one of the chat apps needs no title; one from our own
// window, or with no app in front, is never a chat. Otherwise `focusedWindowTitle` is asked for
// the title of the app's focused window (empty without accessibility access or an answer in time).
bool isAIChat(const TextCapture& capture, const std::function<QString(const TextCapture&)>& focusedWindowTitle);

} // namespace scrivlet
