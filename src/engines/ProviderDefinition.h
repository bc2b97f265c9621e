#pragma once

#include "engines/ProviderConfig.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace scrivlet {

// The wire dialect a provider speaks. Stored as its raw string.
enum class APIStyle { OpenAI, Anthropic };

QString rawValue(APIStyle style);
// None for any string other than "openAI" and "anthropic".
std::optional<APIStyle> apiStyleFromRawValue(const QString& raw);

// How a provider's tile is drawn.
struct ProviderLogo
{
    // The logo image in the resources: "Provider-" + the provider id.
    QString asset;
    // The tile's background, RRGGBB.
    QString backgroundHex;
    // The colour the image is tinted with; none draws it in its own colours.
    std::optional<QString> tintHex;
    // The image's size as a fraction of the tile.
    double scale = 1.0;

    bool operator==(const ProviderLogo&) const = default;
};

// One language-model service: a catalog row or a user-added OpenAI-compatible API.
struct ProviderDefinition
{
    enum class KeyRequirement { Required, None, Optional };

    QString id;
    // Shown to the user, and the provider named in engine error messages.
    QString name;
    // A one-character badge drawn where there is no logo.
    QString letter;
    QString colorHex;
    std::optional<ProviderLogo> logo;
    APIStyle style = APIStyle::OpenAI;
    // Used when the user's base URL setting is blank.
    QString defaultBaseURL;
    KeyRequirement keyRequirement = KeyRequirement::Required;
    QString keyPlaceholder;
    // Where the user gets a key, or the server software.
    std::optional<QUrl> keyHelpURL;
    // Used when the user's model setting is blank; may be empty.
    QString defaultModel;
    QStringList suggestedModels;
    QString blurb;
    // A server the user runs, on this computer or the local network.
    bool isLocalServer = false;

    // A short name of the server a provider talks to: the host (and ":port" when the address names
    // one) of the configured base URL, else of the default; the address itself when it has no
    // host; "your server" when there is no address at all.
    QString hostLabel(const std::optional<ProviderConfig>& config = std::nullopt) const;

    bool operator==(const ProviderDefinition&) const = default;
};

size_t qHash(const ProviderLogo& logo, size_t seed = 0);
size_t qHash(const ProviderDefinition& definition, size_t seed = 0);

} // namespace scrivlet
