/*
 * Builds the name, place, colour and kind under which an engine choice is presented.
 * AppState::describe picks one of three builders by the choice's kind: the local and provider
 * builders look their ID up in the stores, the on-device one uses fixed values. An ID the stores
 * do not know still gets a description, from fallback texts and colours, so callers need no
 * failure path. No store is changed here.
 */
#include "shell/AppState.h"

#include "core/UnicodeText.h"
#include "engines/LocalModelStore.h"
#include "engines/ProviderStore.h"

namespace scrivlet {
namespace {

const QString onThisComputer = QStringLiteral("On this computer");
const QString thisComputer = QStringLiteral("this computer");

// Characters a provider model's short name keeps before "…"; names one longer are cut.
constexpr qsizetype shortNameKeptCharacters = 26;
// The gap between the two limits avoids pointless cuts: a cut name is 26 characters plus "…", 27
// in all, so cutting a name of 27 or 28 would save one character at most. One of 29 is cut.
constexpr qsizetype shortNameLongestWhole = 28;

// A provider model's last "/" piece, cut to fit a menu.
QString providerShortName(const QString& name)
{
    // Skipping empty parts lets "org/model/" still give "model". An empty name or one of slashes
    // alone has no pieces and is used whole.
    const QStringList pieces = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString last = pieces.isEmpty() ? name : pieces.constLast();
    if (UnicodeText::characterCount(last) > shortNameLongestWhole)
        return UnicodeText::leftCharacters(last, shortNameKeptCharacters) + QStringLiteral("…");
    return last;
}

EngineDescription describeLocal(const LocalModelStore& models, const QString& modelID)
{
    const std::optional<LocalModelInfo> model = models.model(modelID);
    EngineDescription description;
    description.name = model ? model->name : QStringLiteral("A local model");
    // replace() edits in place, so it works on a copy and the full name stays in description.name.
    description.shortName = QString(description.name)
                                .replace(QStringLiteral(" Instruct"), QString())
                                .replace(QStringLiteral(" it"), QString());
    description.place = onThisComputer;
    description.destination = thisComputer;
    description.kind = EngineDescription::Kind::Local;
    description.colorHex = model ? model->colorHex : QStringLiteral("3FB38A");
    // Taken from the name after the fallback, so an unknown model gets "A".
    description.letter = UnicodeText::leftCharacters(description.name, 1);
    return description;
}

EngineDescription describeOnDevice()
{
    EngineDescription description;
    description.name = QStringLiteral("On-device model");
    description.shortName = description.name;
    description.place = onThisComputer;
    description.destination = thisComputer;
    description.kind = EngineDescription::Kind::OnDevice;
    description.colorHex = QStringLiteral("8E99A5");
    return description;
}

EngineDescription describeProvider(const ProviderStore& providers, const QString& providerID, const QString& model)
{
    const std::optional<ProviderDefinition> definition = providers.definition(providerID);
    const ProviderConfig config = providers.config(providerID);
    // An empty model in the choice stands for the provider's configured one, so such a choice
    // follows the settings.
    const QString effectiveModel = model.isEmpty() ? providers.model(providerID) : model;

    EngineDescription description;
    // config.modelName belongs to config.model alone. A choice that names another model shows that
    // model's own ID instead of a wrong friendly name.
    description.name = config.model == effectiveModel && config.modelName ? *config.modelName : effectiveModel;
    description.shortName = providerShortName(description.name);
    const QString providerName = definition ? definition->name : QStringLiteral("Provider");
    // The address counts as well as the definition, so a provider whose base URL is local is shown
    // as self-hosted even when its definition says otherwise or is missing.
    if ((definition && definition->isLocalServer) || isLocalAddress(providers.baseURL(providerID))) {
        description.kind = EngineDescription::Kind::SelfHosted;
        description.place = QStringLiteral("Your %1 server").arg(providerName);
    } else {
        description.kind = EngineDescription::Kind::Cloud;
        description.place = providerName;
    }
    description.destination = definition ? definition->hostLabel(config) : providerName;
    description.colorHex = definition ? definition->colorHex : QStringLiteral("9AA6B2");
    description.letter = definition ? definition->letter : QStringLiteral("+");
    description.logo = definition ? definition->logo : std::nullopt;
    return description;
}

} // namespace

EngineDescription AppState::describe(const EngineChoice& choice) const
{
    switch (choice.kind()) {
    case EngineChoice::Kind::Local:
        return describeLocal(*m_models, choice.modelID());
    case EngineChoice::Kind::OnDevice:
        return describeOnDevice();
    case EngineChoice::Kind::Provider:
        return describeProvider(*m_providers, choice.providerID(), choice.model());
    }
    // Reached only if kind() holds none of the listed values. Without a default case, compilers
    // can still warn when a new kind is not handled above.
    return describeOnDevice();
}

} // namespace scrivlet
