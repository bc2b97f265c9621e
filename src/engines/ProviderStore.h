#pragma once

#include "core/CancelToken.h"
#include "core/Expected.h"
#include "engines/ProviderCatalog.h"
#include "engines/ProviderConfig.h"
#include "engines/SecretStore.h"
#include "model/EngineError.h"
#include "model/TextEngine.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

namespace scrivlet {

class UserDefaults;

// Everything the user set up for cloud and self-hosted providers: one configuration per provider,
// the user-added OpenAI-compatible APIs, which providers have a saved key, and which local servers
// answered the last probe. It owns the encrypted key store. It resolves a provider's base URL and model, says
// whether a provider can run, and builds the engine for a request.
//
// Settings live in the user-defaults store under "providers.configs.v1" (a data value: one JSON
// object id → configuration), "providers.custom.v1" (the user-added ids in order) and
// "providers.savedKeys.v1" (the ids with a saved key, sorted); keys themselves only in the
// key file. A change's settings land in one write of the settings store; nothing is written at
// construction. A saved key goes to the key file before the list, a removed one leaves the list
// before the file, and a key the file holds but the list lacks is listed again when the store opens,
// so a crash between the two files reads as the state before or after the change. A stored value
// that does not read counts as empty and is kept aside under "<key>.unreadable-<time>" before the
// first write replaces it.
class ProviderStore : public QObject
{
    Q_OBJECT

public:
    // `keyFilePath` is the key file (none: the product's own). `catalog` stands in for the built-in
    // catalog (tests point the local servers at their own).
    explicit ProviderStore(UserDefaults& defaults, std::optional<QString> keyFilePath = std::nullopt,
        QList<ProviderDefinition> catalog = providerCatalog(), QObject* parent = nullptr);
    ~ProviderStore() override;

    // The observable state.
    const QMap<QString, ProviderConfig>& configs() const { return m_configs; }
    const QStringList& customIDs() const { return m_customIDs; }
    const QSet<QString>& savedKeys() const { return m_savedKeys; }
    const QSet<QString>& reachableServers() const { return m_reachableServers; }

    // The decrypted keys and their file.
    const SecretStore& keys() const { return m_keys; }

    // The catalog, then the user-added APIs in the order they were added.
    QList<ProviderDefinition> allDefinitions() const;
    std::optional<ProviderDefinition> definition(const QString& providerID) const;
    ProviderDefinition customDefinition(const QString& providerID) const;
    // The stored configuration, or the empty one of that id.
    ProviderConfig config(const QString& providerID) const;

    // The configured value trimmed, else the definition's default; empty for an unknown id.
    QString baseURL(const QString& providerID) const;
    QString model(const QString& providerID) const;

    // Whether the provider can run now: known, a saved key when one is required, a base URL and a
    // model, and for a local server that it answered the last probe or passed a connection test.
    bool isReady(const QString& providerID) const;
    // "Found", "Set up", "Not set up", "Key saved" or none.
    std::optional<QString> providerStatusLabel(const QString& providerID) const;

    // Stores a configuration under its id unless it is unchanged, then saves. An id that names no
    // provider (a user-added API removed meanwhile) is not stored.
    void update(const ProviderConfig& config);
    // Marks one local server as answering or not; nothing for an id that is no local server.
    void setReachable(const QString& providerID, bool reachable);
    // Adds a user-added API named "Custom API" (or "Custom API <count>") and returns its id.
    QString addCustomProvider();
    // Forgets a user-added API, its configuration and its key. When the key file cannot be
    // rewritten nothing is forgotten and the error comes back.
    std::optional<SecretStoreError> removeCustomProvider(const QString& providerID);

    // Saves a key (trimmed); a blank key removes the saved one. A key with a line break, a tab or
    // another control character inside could never be sent, and is refused (`Malformed`). When
    // the key file cannot be written nothing changes and the error comes back.
    std::optional<SecretStoreError> setKey(const QString& key, const QString& providerID);
    // Forgets a provider's key. When the key file cannot be rewritten the key stays saved, as it
    // still is on disk, and the error comes back.
    std::optional<SecretStoreError> removeKey(const QString& providerID);
    // Forgets every key. When the key file cannot be deleted its keys
    // stay saved (listed and in use, as they would be at the next start) and the error comes back;
    // an unreadable copy kept aside that stays is an error too, with the keys themselves gone.
    std::optional<SecretStoreError> removeAllKeys();

    // Probes every local server, one after the other, and replaces reachableServers with those
    // that answered. A cancelled refresh changes nothing.
    QCoro::Task<> refreshLocalServers(CancelToken token = {});

    // The engine that runs a request on a provider, with `model` (none or empty: the provider's
    // model, used unchanged otherwise). Fails, in this order, with missingModel ("This provider"
    // when the id is unknown, else the provider's name), badUrl("(empty)") without a base URL, or
    // missingKey when a required key is not saved.
    Expected<std::unique_ptr<TextEngine>, EngineError> makeEngine(
        const QString& providerID, const std::optional<QString>& model = std::nullopt);

    // Writes the configurations and the user-added ids; and the saved-key ids.
    void save();
    void saveSavedKeys();

signals:
    void configsChanged();
    void customIDsChanged();
    void savedKeysChanged();
    void reachableServersChanged();

private:
    // A configured string trimmed, else the definition's default.
    QString settingOrDefault(
        const QString& providerID, QString ProviderConfig::*setting, QString ProviderDefinition::*fallback) const;
    // Copies a stored value that did not read to "<key>.unreadable-<time>" before its first overwrite.
    void keepAsideIfUnreadable(const QString& key);

    UserDefaults& m_defaults;
    QList<ProviderDefinition> m_catalog;
    SecretStore m_keys;

    QMap<QString, ProviderConfig> m_configs;
    QStringList m_customIDs;
    QSet<QString> m_savedKeys;
    QSet<QString> m_reachableServers;
    QSet<QString> m_unreadableKeys;
};

// Whether a base URL points at this computer or the local network: localhost, 127.0.0.1, ::1 or a
// ".local" name.
bool isLocalAddress(const QString& baseURL);

// Whether a chat-completions request for `model` may carry a temperature: not for the GPT-5 family
// and the o-series reasoning models (judged by the last "/" piece of the id), nor for the Claude
// models that take an effort setting instead.
bool sendsTemperature(const QString& model);

// The header fields a provider's requests carry besides the dialect's own: OpenRouter's
// attribution ("HTTP-Referer" with the product website, "X-Title"); none for anyone else, including
// a user-added API at the same address.
QMap<QString, QString> extraHeaders(const QString& providerID);

} // namespace scrivlet
