/*
 * Builds the choice of where a request runs and converts it to and from its stored JSON. Each of
 * the three factories fills just the payloads its kind uses and leaves the rest empty, so equal
 * choices also compare equal. toJson() writes one key named for the kind, and read() goes back
 * through the same factories.
 */
#include "model/EngineChoice.h"

#include <QHashFunctions>

namespace scrivlet {

EngineChoice::EngineChoice(Kind kind, const QString& modelID, const QString& providerID, const QString& model)
    : m_kind(kind)
    , m_modelID(modelID)
    , m_providerID(providerID)
    , m_model(model)
{ }

EngineChoice EngineChoice::local(const QString& modelID)
{
    return EngineChoice(Kind::Local, modelID, {}, {});
}

EngineChoice EngineChoice::onDevice()
{
    return EngineChoice(Kind::OnDevice, {}, {}, {});
}

EngineChoice EngineChoice::provider(const QString& providerID, const QString& model)
{
    return EngineChoice(Kind::Provider, {}, providerID, model);
}

OrderedJson EngineChoice::toJson() const
{
    switch (m_kind) {
    case Kind::Local:
        return {{"local", {{"modelID", m_modelID.toStdString()}}}};
    case Kind::OnDevice:
        // The empty object is spelled out because read() opens this payload as an object, even
        // though it ignores the contents.
        return {{"apple", OrderedJson::object()}};
    case Kind::Provider:
        return {{"provider", {{"providerID", m_providerID.toStdString()}, {"model", m_model.toStdString()}}}};
    }
    return {};
}

EngineChoice EngineChoice::read(const OrderedJson& value)
{
    const StoredJsonObject object(value, "EngineChoice");
    // An object with both "local" and "apple" counts 2 and one with no known key counts 0; both
    // are refused. After this check the last branch can take "provider" as present.
    const int cases = int(value.contains("local")) + int(value.contains("apple")) + int(value.contains("provider"));
    if (cases != 1)
        throw StoredJsonError {QStringLiteral("Invalid number of keys found, expected one.")};
    if (value.contains("local"))
        return local(StoredJsonObject(value.at("local"), "EngineChoice.local").string("modelID"));
    if (value.contains("apple")) {
        StoredJsonObject(value.at("apple"), "EngineChoice.apple"); // its contents do not matter
        return onDevice();
    }
    const StoredJsonObject payload(value.at("provider"), "EngineChoice.provider");
    return provider(payload.string("providerID"), payload.string("model"));
}

Expected<EngineChoice, StoredJsonError> EngineChoice::fromJson(const OrderedJson& value)
{
    return readStoredJson<EngineChoice>([&] { return read(value); });
}

// Hashes the same four values that operator== compares, so equal choices get equal hashes under
// one seed.
size_t qHash(const EngineChoice& choice, size_t seed)
{
    return qHashMulti(seed, int(choice.kind()), choice.modelID(), choice.providerID(), choice.model());
}

} // namespace scrivlet
