#include "engines/LocalModelCatalog.h"

#include <QHashFunctions>

#include <nlohmann/json.hpp>

#include <limits>

namespace scrivlet {
namespace {

using nlohmann::json;

struct Row
{
    const char* id;
    const char* name;
    const char* strength;
    const char* fileName;
    qint64 sizeBytes;
    int memoryGB;
    const char* colorHex;
    const char* sha256;
    // Owner and repository of the GGUF conversion on the hub.
    const char* repository;
    bool isRecommended = false;
};

// Every file is the Q4_K_M quantisation of its model, pinned by exact size and digest.
constexpr Row rows[] = {
    {"qwen3-4b-instruct-2507", "Qwen3 4B Instruct", "Best all-rounder", "Qwen3-4B-Instruct-2507-Q4_K_M.gguf",
        2497281120, 6, "3FB38A", "3605803b982cb64aead44f6c1b2ae36e3acdb41d8e46c8a94c6533bc4c67e597",
        "unsloth/Qwen3-4B-Instruct-2507-GGUF", true},
    {"llama-3.2-3b-instruct", "Llama 3.2 3B Instruct", "Quickest", "Llama-3.2-3B-Instruct-Q4_K_M.gguf", 2019377696, 4,
        "7CC6F2", "6c1a2b41161032677be168d354123594c0e6e67d2b9227c84f296ad037c728ff",
        "bartowski/Llama-3.2-3B-Instruct-GGUF"},
    {"gemma-3-4b-it", "Gemma 3 4B", "Great at translating", "gemma-3-4b-it-Q4_K_M.gguf", 2489757856, 6, "9DB8F5",
        "882e8d2db44dc554fb0ea5077cb7e4bc49e7342a1f0da57901c0802ea21a0863", "ggml-org/gemma-3-4b-it-GGUF"},
    {"phi-4-mini-instruct", "Phi-4 mini", "Careful with grammar", "microsoft_Phi-4-mini-instruct-Q4_K_M.gguf",
        2491874688, 6, "F0A05A", "01999f17c39cc3074afae5e9c539bc82d45f2dd7faa3917c66cbef76fce8c0c2",
        "bartowski/microsoft_Phi-4-mini-instruct-GGUF"},
    {"mistral-7b-instruct-v0.3", "Mistral 7B Instruct", "Best for rewrites", "Mistral-7B-Instruct-v0.3-Q4_K_M.gguf",
        4372812000, 8, "9A7CF0", "1270d22c0fbb3d092fb725d4d96c457b7b687a5f5a715abe1e818da303e562b6",
        "bartowski/Mistral-7B-Instruct-v0.3-GGUF"},
    {"llama-3.2-1b-instruct", "Llama 3.2 1B Instruct", "Tiny, for older computers", "Llama-3.2-1B-Instruct-Q4_K_M.gguf",
        807694464, 2, "B8C4D2", "6f85a640a97cf2bf5b8e764087b1e83da0fdb51d7c9fab7d0fece9385611df83",
        "bartowski/Llama-3.2-1B-Instruct-GGUF"},
};

LocalModelInfo modelOf(const Row& row, const QUrl& hubBaseURL)
{
    const QString fileName = QString::fromUtf8(row.fileName);
    const QString path = QString::fromUtf8(row.repository) + QStringLiteral("/resolve/main/") + fileName
        + QStringLiteral("?download=true");
    return {
        .id = QString::fromUtf8(row.id),
        .name = QString::fromUtf8(row.name),
        .strength = QString::fromUtf8(row.strength),
        .downloadURL = QUrl(hubBaseURL.toString() + path),
        .fileName = fileName,
        .sizeBytes = row.sizeBytes,
        .sha256 = QString::fromUtf8(row.sha256),
        .memoryGB = row.memoryGB,
        .isRecommended = row.isRecommended,
        .isCustom = false,
        .colorHex = QString::fromUtf8(row.colorHex),
    };
}

template <typename Value> Value required(const json& object, const char* key)
{
    return object.at(key).get<Value>();
}

// nlohmann would quietly read 5.0 or true as an integer; the stored form asks for a JSON integer.
qint64 requiredInteger(const json& object, const char* key)
{
    const json& value = object.at(key);
    if (!value.is_number_integer())
        throw json::type_error::create(302, std::string(key) + " is not an integer", &object);
    return value.get<qint64>();
}

QString requiredString(const json& object, const char* key)
{
    return QString::fromStdString(required<std::string>(object, key));
}

} // namespace

QString LocalModelInfo::sizeText() const
{
    if (sizeBytes > 999'999'999)
        return QString::asprintf("%.1f GB", double(sizeBytes) / 1'000'000'000.0);
    return QString::asprintf("%.0f MB", double(sizeBytes) / 1'000'000.0);
}

QString LocalModelInfo::detailText() const
{
    QStringList parts {sizeText()};
    if (!isCustom)
        parts.append(QStringLiteral("needs %1 GB memory").arg(memoryGB));
    parts.append(strength.left(1).toLower() + strength.mid(1));
    return parts.join(QStringLiteral(" · "));
}

const QList<LocalModelInfo>& LocalModelInfo::catalog()
{
    static const QList<LocalModelInfo> models = catalog(QUrl(publicModelHubURL));
    return models;
}

QList<LocalModelInfo> LocalModelInfo::catalog(const QUrl& hubBaseURL)
{
    QList<LocalModelInfo> models;
    for (const Row& row : rows)
        models.append(modelOf(row, hubBaseURL));
    return models;
}

const LocalModelInfo& LocalModelInfo::recommended()
{
    const QList<LocalModelInfo>& models = catalog();
    for (const LocalModelInfo& model : models) {
        if (model.isRecommended)
            return model;
    }
    return models.first();
}

size_t qHash(const LocalModelInfo& model, size_t seed)
{
    return qHashMulti(seed, model.id, model.name, model.fileName, model.sizeBytes, model.memoryGB);
}

void to_json(json& object, const LocalModelInfo& model)
{
    object = json {
        {"id", model.id.toStdString()},
        {"name", model.name.toStdString()},
        {"strength", model.strength.toStdString()},
        {"fileName", model.fileName.toStdString()},
        {"sizeBytes", model.sizeBytes},
        {"memoryGB", model.memoryGB},
        {"isRecommended", model.isRecommended},
        {"isCustom", model.isCustom},
        {"colorHex", model.colorHex.toStdString()},
    };
    if (model.downloadURL)
        object["downloadURL"] = model.downloadURL->toString(QUrl::FullyEncoded).toStdString();
    if (model.sha256)
        object["sha256"] = model.sha256->toStdString();
}

void from_json(const json& object, LocalModelInfo& model)
{
    LocalModelInfo read;
    read.id = requiredString(object, "id");
    read.name = requiredString(object, "name");
    read.strength = requiredString(object, "strength");
    read.fileName = requiredString(object, "fileName");
    read.sizeBytes = requiredInteger(object, "sizeBytes");
    const qint64 memoryGB = requiredInteger(object, "memoryGB");
    if (memoryGB < std::numeric_limits<int>::min() || memoryGB > std::numeric_limits<int>::max())
        throw json::out_of_range::create(406, "memoryGB is out of range", &object);
    read.memoryGB = int(memoryGB);
    read.isRecommended = required<bool>(object, "isRecommended");
    read.isCustom = required<bool>(object, "isCustom");
    read.colorHex = requiredString(object, "colorHex");
    if (const auto url = object.find("downloadURL"); url != object.end() && !url->is_null()) {
        const QUrl parsed(QString::fromStdString(url->get<std::string>()), QUrl::StrictMode);
        if (!parsed.isValid() || parsed.isRelative())
            throw json::type_error::create(302, "downloadURL is not an absolute URL", &object);
        read.downloadURL = parsed;
    }
    if (const auto digest = object.find("sha256"); digest != object.end() && !digest->is_null())
        read.sha256 = QString::fromStdString(digest->get<std::string>());
    model = std::move(read);
}

} // namespace scrivlet
