#include "engines/ProviderStore.h"

#include "core/Observable.h"
#include "core/ServiceEndpoints.h"
#include "core/UserDefaults.h"
#include "engines/AnthropicEngine.h"
#include "engines/ModelListing.h"
#include "engines/OpenAICompatibleEngine.h"
#include "model/UnreadableValue.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace scrivlet {
namespace {

const QString configsKey = QStringLiteral("providers.configs.v1");
const QString customIDsKey = QStringLiteral("providers.custom.v1");
const QString savedKeysKey = QStringLiteral("providers.savedKeys.v1");
const QString customPrefix = QStringLiteral("custom-");

// One bad entry fails the whole map: the settings then fall back to the catalog's defaults.
std::optional<QMap<QString, ProviderConfig>> decodeConfigs(const QByteArray& data)
{
    const std::optional<OrderedJson> stored = parseStoredJson(data);
    if (!stored || !stored->is_object())
        return std::nullopt;
    auto configs = readStoredJson<QMap<QString, ProviderConfig>>([&] {
        QMap<QString, ProviderConfig> read;
        for (const auto& [id, config] : stored->items())
            read.insert(QString::fromStdString(id), ProviderConfig::read(config));
        return read;
    });
    if (!configs)
        return std::nullopt;
    return std::move(configs).value();
}

} // namespace

ProviderStore::ProviderStore(
    UserDefaults& defaults, std::optional<QString> keyFilePath, QList<ProviderDefinition> catalog, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_catalog(std::move(catalog))
    , m_keys(std::move(keyFilePath))
{
    // A stored value that does not read leaves its field empty, and is kept aside under another
    // key before the first save replaces it.
    if (m_defaults.contains(configsKey)) {
        const std::optional<QByteArray> data = m_defaults.data(configsKey);
        std::optional<QMap<QString, ProviderConfig>> configs = data ? decodeConfigs(*data) : std::nullopt;
        if (configs)
            m_configs = std::move(*configs);
        else
            m_unreadableKeys.insert(configsKey);
    }
    if (m_defaults.contains(customIDsKey)) {
        if (const std::optional<QStringList> ids = m_defaults.stringList(customIDsKey))
            m_customIDs = *ids;
        else
            m_unreadableKeys.insert(customIDsKey);
    }
    if (m_defaults.contains(savedKeysKey)) {
        if (const std::optional<QStringList> saved = m_defaults.stringList(savedKeysKey))
            m_savedKeys = QSet<QString>(saved->cbegin(), saved->cend());
        else
            m_unreadableKeys.insert(savedKeysKey);
    }
    // The key file is written before the list when a key is saved and after it when one is
    // removed, so a key in the file that the list lacks is one whose list write a crash cut off:
    // listing it again gives the state of the change that completed (or was about to).
    for (auto key = m_keys.values().cbegin(); key != m_keys.values().cend(); ++key)
        m_savedKeys.insert(key.key());
}

ProviderStore::~ProviderStore() = default;

QList<ProviderDefinition> ProviderStore::allDefinitions() const
{
    QList<ProviderDefinition> definitions = m_catalog;
    for (const QString& id : m_customIDs)
        definitions.append(customDefinition(id));
    return definitions;
}

std::optional<ProviderDefinition> ProviderStore::definition(const QString& providerID) const
{
    for (const ProviderDefinition& definition : m_catalog) {
        if (definition.id == providerID)
            return definition;
    }
    if (m_customIDs.contains(providerID))
        return customDefinition(providerID);
    return std::nullopt;
}

ProviderDefinition ProviderStore::customDefinition(const QString& providerID) const
{
    const auto stored = m_configs.constFind(providerID);
    return customProviderDefinition(providerID, stored == m_configs.cend() ? QString() : stored->customName);
}

ProviderConfig ProviderStore::config(const QString& providerID) const
{
    return m_configs.value(providerID, ProviderConfig::empty(providerID));
}

QString ProviderStore::settingOrDefault(
    const QString& providerID, QString ProviderConfig::*setting, QString ProviderDefinition::*fallback) const
{
    const QString configured = (config(providerID).*setting).trimmed();
    if (!configured.isEmpty())
        return configured;
    const std::optional<ProviderDefinition> known = definition(providerID);
    return known ? (*known).*fallback : QString();
}

QString ProviderStore::baseURL(const QString& providerID) const
{
    return settingOrDefault(providerID, &ProviderConfig::baseURL, &ProviderDefinition::defaultBaseURL);
}

QString ProviderStore::model(const QString& providerID) const
{
    return settingOrDefault(providerID, &ProviderConfig::model, &ProviderDefinition::defaultModel);
}

bool ProviderStore::isReady(const QString& providerID) const
{
    const std::optional<ProviderDefinition> known = definition(providerID);
    if (!known)
        return false;
    // Only the saved-key set is asked: reading the key file is for the moment the key is actually
    // needed.
    if (known->keyRequirement == ProviderDefinition::KeyRequirement::Required && !m_savedKeys.contains(providerID))
        return false;
    if (baseURL(providerID).isEmpty() || model(providerID).isEmpty())
        return false;
    if (known->isLocalServer)
        return m_reachableServers.contains(providerID) || config(providerID).lastVerified.has_value();
    return true;
}

std::optional<QString> ProviderStore::providerStatusLabel(const QString& providerID) const
{
    const std::optional<ProviderDefinition> known = definition(providerID);
    if (!known)
        return std::nullopt;
    if (known->isLocalServer) {
        if (m_reachableServers.contains(providerID))
            return QStringLiteral("Found");
        return std::nullopt;
    }
    if (providerID.startsWith(customPrefix))
        return baseURL(providerID).isEmpty() ? QStringLiteral("Not set up") : QStringLiteral("Set up");
    if (m_savedKeys.contains(providerID))
        return QStringLiteral("Key saved");
    return std::nullopt;
}

void ProviderStore::update(const ProviderConfig& config)
{
    if (!definition(config.id))
        return;
    const auto stored = m_configs.constFind(config.id);
    if (stored != m_configs.cend() && *stored == config)
        return;
    m_configs.insert(config.id, config);
    emit configsChanged();
    save();
}

QString ProviderStore::addCustomProvider()
{
    const QString id = customPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
    m_customIDs.append(id);
    emit customIDsChanged();
    const QString name = m_customIDs.size() == 1 ? QStringLiteral("Custom API")
                                                 : QStringLiteral("Custom API %1").arg(m_customIDs.size());
    m_configs.insert(id, ProviderConfig {.id = id, .customName = name});
    emit configsChanged();
    save();
    return id;
}

std::optional<SecretStoreError> ProviderStore::removeCustomProvider(const QString& providerID)
{
    // The key first: when the key file cannot be rewritten the API stays as it is, key and all,
    // and the error comes back. (Forgotten with its key still on disk, the API would come back
    // with its key at the next start.)
    if (std::optional<SecretStoreError> failure = removeKey(providerID))
        return failure;
    if (m_customIDs.removeAll(providerID) > 0)
        emit customIDsChanged();
    if (m_configs.remove(providerID) > 0)
        emit configsChanged();
    save();
    return std::nullopt;
}

void ProviderStore::setReachable(const QString& providerID, bool reachable)
{
    const std::optional<ProviderDefinition> known = definition(providerID);
    if (!known || !known->isLocalServer)
        return;
    QSet<QString> servers = m_reachableServers;
    if (reachable)
        servers.insert(providerID);
    else
        servers.remove(providerID);
    if (assignIfChanged(m_reachableServers, servers))
        emit reachableServersChanged();
}

std::optional<SecretStoreError> ProviderStore::setKey(const QString& key, const QString& providerID)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        return removeKey(providerID);
    // Trimming takes only the ends: a key pasted across two lines keeps its break, and would make
    // every request fail.
    const bool malformed = std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar character) {
        return character.category() == QChar::Other_Control || character == QChar::LineSeparator
            || character == QChar::ParagraphSeparator;
    });
    if (malformed)
        return SecretStoreError {SecretStoreError::Kind::Malformed,
            QStringLiteral("This key has a line break or a tab in it. Paste it again as one line.")};
    QMap<QString, QString> values = m_keys.values();
    values.insert(providerID, trimmed);
    // The key file first, then the list (see the constructor).
    if (auto error = m_keys.save(values))
        return error;
    m_keys.setValues(std::move(values));
    m_savedKeys.insert(providerID);
    emit savedKeysChanged();
    saveSavedKeys();
    return std::nullopt;
}

std::optional<SecretStoreError> ProviderStore::removeKey(const QString& providerID)
{
    const bool wasSaved = m_savedKeys.remove(providerID);
    emit savedKeysChanged();
    // The list first, on disk before the key file changes: a crash in between leaves the key in
    // the file, which the next start lists again (the state before the removal).
    saveSavedKeys();
    m_defaults.flush();
    QMap<QString, QString> values = m_keys.values();
    if (values.remove(providerID) > 0) {
        // A file that cannot be rewritten still holds the key: it stays saved, and the caller
        // says so.
        if (auto error = m_keys.save(values)) {
            if (wasSaved) {
                m_savedKeys.insert(providerID);
                emit savedKeysChanged();
                saveSavedKeys();
            }
            return error;
        }
        m_keys.setValues(values);
    }
    return std::nullopt;
}

std::optional<SecretStoreError> ProviderStore::removeAllKeys()
{
    const QSet<QString> saved = m_savedKeys;
    if (assignIfChanged(m_savedKeys, QSet<QString>()))
        emit savedKeysChanged();
    // As in removeKey: the list on disk before the key file goes.
    saveSavedKeys();
    m_defaults.flush();
    std::optional<SecretStoreError> error = m_keys.removeAll();
    if (error && !m_keys.values().isEmpty()) {
        if (assignIfChanged(m_savedKeys, saved))
            emit savedKeysChanged();
        saveSavedKeys();
        return error;
    }
    return error;
}

QCoro::Task<> ProviderStore::refreshLocalServers(CancelToken token)
{
    // The store may go away while a probe is out; the frame then ends without touching it.
    const QPointer<ProviderStore> self(this);
    QSet<QString> found;
    for (const ProviderDefinition& server : allDefinitions()) {
        if (!server.isLocalServer)
            continue;
        const bool reachable = co_await isReachable(baseURL(server.id), token);
        if (!self || token.isCancelled())
            co_return;
        if (reachable)
            found.insert(server.id);
    }
    if (assignIfChanged(m_reachableServers, found))
        emit reachableServersChanged();
}

Expected<std::unique_ptr<TextEngine>, EngineError> ProviderStore::makeEngine(
    const QString& providerID, const std::optional<QString>& requestedModel)
{
    const std::optional<ProviderDefinition> known = definition(providerID);
    if (!known)
        return EngineError::missingModel(QStringLiteral("This provider"));
    const QString chosenModel = requestedModel && !requestedModel->isEmpty() ? *requestedModel : model(providerID);
    if (chosenModel.isEmpty())
        return EngineError::missingModel(known->name);
    // A malformed address is the engine's to report; only a missing one is caught here.
    const QString address = baseURL(providerID);
    if (address.isEmpty())
        return EngineError::badUrl(QStringLiteral("(empty)"));
    const std::optional<QString> key
        = m_savedKeys.contains(providerID) ? m_keys.value(providerID) : std::optional<QString>();
    if (known->keyRequirement == ProviderDefinition::KeyRequirement::Required && (!key || key->isEmpty()))
        return EngineError::missingKey(known->name);

    std::unique_ptr<TextEngine> engine;
    switch (known->style) {
    case APIStyle::Anthropic:
        engine = std::make_unique<AnthropicEngine>(address, key.value_or(QString()), chosenModel);
        break;
    case APIStyle::OpenAI:
        engine = std::make_unique<OpenAICompatibleEngine>(known->name, address, key, chosenModel,
            extraHeaders(providerID), known->isLocalServer || isLocalAddress(address), sendsTemperature(chosenModel));
        break;
    }
    return engine;
}

void ProviderStore::save()
{
    OrderedJson configs = OrderedJson::object();
    for (auto entry = m_configs.cbegin(); entry != m_configs.cend(); ++entry)
        configs[entry.key().toStdString()] = entry.value().toJson();
    // Text that cannot be encoded leaves the stored configurations as they were.
    if (const std::optional<QByteArray> encoded = encodeStoredJson(configs)) {
        keepAsideIfUnreadable(configsKey);
        m_defaults.setData(configsKey, *encoded);
    }
    keepAsideIfUnreadable(customIDsKey);
    m_defaults.setStringList(customIDsKey, m_customIDs);
}

void ProviderStore::saveSavedKeys()
{
    QStringList sorted(m_savedKeys.cbegin(), m_savedKeys.cend());
    std::sort(sorted.begin(), sorted.end());
    keepAsideIfUnreadable(savedKeysKey);
    m_defaults.setStringList(savedKeysKey, sorted);
}

void ProviderStore::keepAsideIfUnreadable(const QString& key)
{
    if (m_unreadableKeys.remove(key))
        keepUnreadableValueAside(m_defaults, key);
}

bool isLocalAddress(const QString& baseURL)
{
    const QUrl url(baseURL, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1")
        || host.endsWith(QLatin1String(".local"));
}

bool sendsTemperature(const QString& model)
{
    const QString lowered = model.toLower();
    const QStringList pieces = lowered.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString name = pieces.isEmpty() ? lowered : pieces.last();
    static const QRegularExpression reasoningModel(QStringLiteral("^o\\d"));
    if (name.startsWith(QLatin1String("gpt-5")) || reasoningModel.match(name).hasMatch())
        return false;
    return !usesEffortConfig(model);
}

QMap<QString, QString> extraHeaders(const QString& providerID)
{
    if (providerID != QLatin1String("openrouter"))
        return {};
    return {
        {QStringLiteral("HTTP-Referer"), websiteURL().toString()},
        {QStringLiteral("X-Title"), QStringLiteral("Scrivlet")},
    };
}

} // namespace scrivlet
