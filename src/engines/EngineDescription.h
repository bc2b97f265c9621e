#pragma once

#include "engines/ProviderDefinition.h"

#include <QString>

#include <optional>

namespace scrivlet {

// How an engine choice is shown to the user: in the preview's header, the working toast, the
// history and the engine tiles. Made by AppState::describe().
struct EngineDescription
{
    enum class Kind {
        Local, // a local model
        OnDevice, // the on-device model
        Cloud, // a cloud provider
        SelfHosted, // a provider server on the user's network
    };

    QString name; // "Qwen3 1.7B Instruct", a provider's model name
    QString shortName; // the name cut for tight places
    QString place; // "On this computer", the provider's name, "Your Ollama server"
    QString destination; // "this computer", or the host (and port) a provider request goes to
    Kind kind = Kind::Local;
    QString colorHex; // RRGGBB of the engine's tile
    QString letter; // the one-letter badge of the tile
    std::optional<ProviderLogo> logo; // the provider's logo, drawn instead of the letter

    // One line naming the model and where it runs: "Qwen3 4B on this computer",
    // "gpt-4o via OpenAI", "llama3 on Your Ollama server".
    QString engineLabel() const;

    bool operator==(const EngineDescription&) const = default;
};

} // namespace scrivlet
