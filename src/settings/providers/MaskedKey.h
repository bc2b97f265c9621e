#pragma once

#include <QString>

namespace scrivlet {

// How a saved API key is shown: never enough of it to matter. A key of fewer than 9 characters is
// one bullet per character. A longer one shows its head (Anthropic's "sk-ant-" or OpenRouter's
// "sk-or-" prefix, else up to 4 characters), eight bullets and its last 4 characters, as long as
// what shows is at most a quarter of the key; otherwise eight bullets alone.
QString maskedKey(const QString& key);

} // namespace scrivlet
