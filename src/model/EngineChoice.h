#pragma once

#include "core/Expected.h"
#include "model/StoredJson.h"

#include <QString>

namespace scrivlet {

// Where a request runs: a local model by id, the on-device model, or a provider with a model. A
// plain value: it holds no connection, key or loaded model. An empty provider model stands for the
// model set in that provider's settings.
class EngineChoice
{
public:
    // Declaration order is the hash's case number.
    enum class Kind { Local, OnDevice, Provider };

    static EngineChoice local(const QString& modelID);
    static EngineChoice onDevice();
    static EngineChoice provider(const QString& providerID, const QString& model);

    Kind kind() const { return m_kind; }
    bool isLocal() const { return m_kind == Kind::Local; }
    bool isOnDevice() const { return m_kind == Kind::OnDevice; }
    bool isProvider() const { return m_kind == Kind::Provider; }
    // Payloads; empty for a case that does not carry them.
    const QString& modelID() const { return m_modelID; }
    const QString& providerID() const { return m_providerID; }
    const QString& model() const { return m_model; }

    // Same case and equal payload strings.
    bool operator==(const EngineChoice&) const = default;

    // {"local": {"modelID": …}}, {"apple": {}} or {"provider": {"providerID": …, "model": …}}.
    OrderedJson toJson() const;
    // Exactly one of "local", "apple", "provider" must be present (other members do not count),
    // else the error "Invalid number of keys found, expected one.".
    static Expected<EngineChoice, StoredJsonError> fromJson(const OrderedJson& value);
    // The reader for use inside another stored value's reader (throws StoredJsonError).
    static EngineChoice read(const OrderedJson& value);

private:
    EngineChoice(Kind kind, const QString& modelID, const QString& providerID, const QString& model);

    Kind m_kind = Kind::OnDevice;
    QString m_modelID;
    QString m_providerID;
    QString m_model;
};

size_t qHash(const EngineChoice& choice, size_t seed = 0);

} // namespace scrivlet
