/*
 * Builds the list of downloadable models from a constant table and turns model records into
 * display text and stored JSON and back. modelOf() joins a hub address with each row; the
 * catalog() without arguments takes that address from modelHubURL() and keeps its list for the
 * life of the process. For stored records, read() throws at the first field it cannot accept, and
 * fromJson() runs it through readStoredJson() to return an Expected instead.
 */
#include "engines/LocalModelCatalog.h"

#include <QHashFunctions>

#include <cstdint>
#include <limits>

namespace scrivlet {
namespace {

// Holds only plain C strings and numbers so that the table can be constexpr; modelOf() makes the
// Qt values from them.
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
    // Last and defaulted, so a row that leaves it out is not recommended.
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

// The address is made by joining texts, so hubBaseURL must end in a slash; otherwise its last part
// would run into the repository's owner.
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

// A whole JSON number in the range of `Integer`; 5.0 is not one.
template <typename Integer> Integer wholeNumber(const StoredJsonObject& object, const char* key)
{
    // Unsigned values are compared as unsigned first, because one above the signed 64-bit range
    // would turn negative if read as signed. For an int, 3000000000 is refused by the upper bound;
    // negative numbers take the second branch and are checked against both bounds.
    const OrderedJson& value = object.member(key);
    const bool fits = value.is_number_unsigned()
        ? value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<Integer>::max())
        : value.is_number_integer() && value.get<std::int64_t>() >= std::numeric_limits<Integer>::min()
            && value.get<std::int64_t>() <= std::numeric_limits<Integer>::max();
    if (!fits)
        throw StoredJsonError {
            QStringLiteral("Expected a whole number for the key “%1” of LocalModelInfo.").arg(QLatin1String(key))};
    return Integer(value.get<std::int64_t>());
}

} // namespace

QString LocalModelInfo::sizeText() const
{
    // 999,999,999 bytes still count as megabytes and show as "1000 MB"; one byte more shows as
    // "1.0 GB".
    if (sizeBytes > 999'999'999)
        return QString::asprintf("%.1f GB", double(sizeBytes) / 1'000'000'000.0);
    return QString::asprintf("%.0f MB", double(sizeBytes) / 1'000'000.0);
}

QString LocalModelInfo::detailText() const
{
    QStringList parts {sizeText()};
    if (!isCustom)
        parts.append(QStringLiteral("needs %1 GB memory").arg(memoryGB));
    // Only the first letter is lowered, so capitals further on in the tag line stay as they are.
    parts.append(strength.left(1).toLower() + strength.mid(1));
    return parts.join(QStringLiteral(" · "));
}

QUrl modelHubURL()
{
    // Users behind a mirror of the hub already name it in HF_ENDPOINT for the hub's own tools.
    QString endpoint = qEnvironmentVariable("HF_ENDPOINT").trimmed();
    // An unset variable gives an empty text, which is not a valid URL, so it ends at the public
    // hub like any other unusable value.
    const QUrl url(endpoint, QUrl::StrictMode);
    // A query or fragment is refused because modelOf() appends the file's path to the end of the
    // text, where it would become part of that query or fragment.
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty()
        || url.hasQuery() || url.hasFragment())
        return QUrl(publicModelHubURL);
    if (!endpoint.endsWith(u'/'))
        endpoint += u'/';
    return QUrl(endpoint);
}

const QList<LocalModelInfo>& LocalModelInfo::catalog()
{
    // The environment is read when this first runs, so a later change of HF_ENDPOINT does not
    // reach this list. Callers may keep references into it, as it is never rebuilt.
    static const QList<LocalModelInfo> models = catalog(modelHubURL());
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
    // Reached only if no row is marked as recommended; first() needs a list that is not empty,
    // which the table provides.
    return models.first();
}

size_t qHash(const LocalModelInfo& model, size_t seed)
{
    // Uses some of the fields that operator== compares, so equal models have equal hashes. Models
    // that differ only in another field, such as the colour, share a hash and are told apart by
    // the comparison. A field added here must be one that the comparison covers too.
    return qHashMulti(seed, model.id, model.name, model.fileName, model.sizeBytes, model.memoryGB);
}

OrderedJson LocalModelInfo::toJson() const
{
    OrderedJson value {
        {"id", id.toStdString()},
        {"name", name.toStdString()},
        {"strength", strength.toStdString()},
    };
    // An absent address or digest leaves its key out altogether instead of storing a null. The
    // address is written percent-encoded, a form that the strict parsing in read() accepts.
    if (downloadURL)
        value["downloadURL"] = downloadURL->toString(QUrl::FullyEncoded).toStdString();
    value["fileName"] = fileName.toStdString();
    value["sizeBytes"] = sizeBytes;
    if (sha256)
        value["sha256"] = sha256->toStdString();
    value["memoryGB"] = memoryGB;
    value["isRecommended"] = isRecommended;
    value["isCustom"] = isCustom;
    value["colorHex"] = colorHex.toStdString();
    return value;
}

LocalModelInfo LocalModelInfo::read(const OrderedJson& value)
{
    const StoredJsonObject object(value, "LocalModelInfo");
    // Fields are read in the order listed, so with several bad ones the first in this list decides
    // the error. The address is left out here because it needs its own checks below.
    LocalModelInfo model {
        .id = object.string("id"),
        .name = object.string("name"),
        .strength = object.string("strength"),
        .fileName = object.string("fileName"),
        .sizeBytes = wholeNumber<qint64>(object, "sizeBytes"),
        .sha256 = object.optionalString("sha256"),
        .memoryGB = wholeNumber<int>(object, "memoryGB"),
        .isRecommended = object.boolean("isRecommended"),
        .isCustom = object.boolean("isCustom"),
        .colorHex = object.string("colorHex"),
    };
    if (const std::optional<QString> address = object.optionalString("downloadURL")) {
        const QUrl url(*address, QUrl::StrictMode);
        // Qt counts a text such as "models/a.gguf" as a valid URL, only a relative one, so being
        // absolute needs a test of its own.
        if (!url.isValid() || url.isRelative())
            throw StoredJsonError {
                QStringLiteral("Expected an absolute URL for the key “downloadURL” of LocalModelInfo.")};
        model.downloadURL = url;
    }
    return model;
}

Expected<LocalModelInfo, StoredJsonError> LocalModelInfo::fromJson(const OrderedJson& value)
{
    return readStoredJson<LocalModelInfo>([&] { return read(value); });
}

} // namespace scrivlet
