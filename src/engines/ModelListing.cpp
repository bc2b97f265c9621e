/*
 * Asks a provider's server for its models and turns the JSON answer into a list of RemoteModel.
 * fetchModels chooses the dialect; that dialect's coroutine builds the address and headers, lets
 * fetchJSON make the request, and hands the parsed answer to modelsFromListing, which
 * readModelListing also uses for a body already at hand. Failures come back as values: a bad
 * address before a request is made, and transport, status and size failures from fetchJSON. A body
 * that is no listing is not a failure and gives an empty list. isReachable stands apart and looks
 * only at the status.
 */
#include "engines/ModelListing.h"

#include "engines/CloudExchange.h"
#include "engines/JsonMembers.h"
#include "model/EngineSession.h"
#include "model/ErrorBody.h"

#include <QCollator>
#include <QLocale>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

using namespace std::chrono_literals;

namespace scrivlet {

namespace {

using Listing = Expected<QList<RemoteModel>, StreamFailure>;
using JsonAnswer = Expected<nlohmann::json, StreamFailure>;

constexpr std::chrono::milliseconds listingTimeout = 20s;
// Shorter than the common listing's time, because fetchModels may still try that one afterwards: a
// silent server costs about 5 s here and then up to 20 s more.
constexpr std::chrono::milliseconds ollamaTimeout = 5s;
constexpr std::chrono::milliseconds reachabilityTimeout = 1500ms;
// Far above any real listing (OpenRouter's, the largest, is a few megabytes).
constexpr qsizetype largestListing = 64 << 20;

// Entry types that mark a model that cannot chat.
const std::array<std::string_view, 7> excludedModelTypes
    = {"image", "embedding", "moderation", "rerank", "audio", "transcribe", "video"};

// Id fragments of models that cannot chat.
const std::array<const char16_t*, 29> excludedModelWords = {u"embed", u"whisper", u"tts", u"dall-e", u"moderation",
    u"davinci", u"babbage", u"transcribe", u"audio", u"realtime", u"image", u"search", u"computer-use",
    u"omni-moderation", u"aqa", u"imagen", u"veo", u"guard", u"ocr", u"codestral-embed", u"playai", u"distil-whisper",
    u"sora", u"lyria", u"rerank", u"reward", u"retriever", u"flux", u"stable-diffusion"};

const QString openRouterId = QStringLiteral("openrouter");
const QString ollamaId = QStringLiteral("ollama");

// The error carries `reported`, not the address that was tried, so the user sees the base address
// as fetchModels passed it on, even where the Ollama path has cut its end off.
Expected<QUrl, EngineError> listingUrl(const QString& base, const QString& path, const QString& reported)
{
    if (std::optional<QUrl> url = webUrl(base + path))
        return *url;
    return EngineError::badUrl(reported);
}

// A price per token, as a string or a number, turned into a price per million tokens.
std::optional<double> pricePerMillion(const nlohmann::json* price)
{
    if (!price)
        return std::nullopt;
    if (price->is_number())
        return price->get<double>() * 1'000'000;
    if (!price->is_string())
        return std::nullopt;
    const std::string& text = price->get_ref<const std::string&>();
    double value = 0;
    const char* end = text.data() + text.size();
    // from_chars ignores the locale, so the decimal point is read alike everywhere. It also stops
    // at the first character that doesn't fit; the check on `stop` therefore refuses text such as
    // "0.5 USD" instead of taking its 0.5. "0.00000015" per token gives 0.15 per million.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty())
        return std::nullopt;
    return value * 1'000'000;
}

// Reads one entry of the common listing. None when it has neither an id nor a name to serve as
// one, or when its type is excluded; prices and context length are optional and never cost the
// entry its place.
std::optional<RemoteModel> parseModelEntry(const nlohmann::json& entry)
{
    std::optional<QString> id = jsonString(&entry, "id");
    if (!id)
        id = jsonString(&entry, "name");
    if (!id)
        return std::nullopt;
    // The whole type must match, in any letter case: "Image" is excluded, "image-text" is not. An
    // entry without a type passes and is left to the id filter.
    if (const std::optional<QString> type = jsonString(&entry, "type")) {
        const std::string lowered = type->toLower().toStdString();
        if (std::find(excludedModelTypes.begin(), excludedModelTypes.end(), lowered) != excludedModelTypes.end())
            return std::nullopt;
    }
    RemoteModel model;
    // Drops the seven characters of a leading "models/", so "models/abc" becomes "abc". The name
    // below is taken as it stands, prefix included.
    model.id = id->startsWith(u"models/") ? id->sliced(7) : *id;
    model.name = jsonString(&entry, "name");
    if (!model.name)
        model.name = jsonString(&entry, "display_name");
    if (const nlohmann::json* pricing = jsonMember(&entry, "pricing"); pricing && pricing->is_object()) {
        model.inputPricePerMillion = pricePerMillion(jsonMember(pricing, "prompt"));
        model.outputPricePerMillion = pricePerMillion(jsonMember(pricing, "completion"));
    }
    if (const nlohmann::json* context = jsonMember(&entry, "context_length"); context && context->is_number_integer())
        model.contextLength = context->get<qint64>();
    return model;
}

// Matches a word anywhere in the id, so "text-embedding-3-small" goes because of "embed". The id
// is lowered first, which means new entries in the word list must be lower case to match at all.
bool isExcludedById(const RemoteModel& model)
{
    const QString lowered = model.id.toLower();
    return std::any_of(excludedModelWords.begin(), excludedModelWords.end(),
        [&](const char16_t* word) { return lowered.contains(QStringView(word)); });
}

// The user's locale; in the C locale, which has no collation, American English.
QCollator userCollator()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Ids are compared with numbers as numbers, putting "gpt-4" before "gpt-10"; display names are
// compared digit by digit. A model without a name sorts by its id. The sort is stable, so entries
// that compare equal, such as ids differing only in case, keep the server's order.
void sortModels(QList<RemoteModel>& models, bool byDisplayName)
{
    QCollator collator = userCollator();
    collator.setNumericMode(!byDisplayName);
    const auto key = [byDisplayName](
                         const RemoteModel& model) { return byDisplayName ? model.name.value_or(model.id) : model.id; };
    std::stable_sort(models.begin(), models.end(),
        [&](const RemoteModel& left, const RemoteModel& right) { return collator.compare(key(left), key(right)) < 0; });
}

QNetworkRequest listingRequest(const QUrl& url, std::chrono::milliseconds timeout)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(int(timeout.count()));
    return request;
}

// The listing's JSON: an object as it is, an array of objects as the object's "data"; anything else
// an empty object.
nlohmann::json listingJson(QByteArrayView body)
{
    // The last argument turns exceptions off: a malformed body gives a discarded value, which is
    // neither object nor array and so ends as the empty object below.
    nlohmann::json json = nlohmann::json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (json.is_object())
        return json;
    if (isObjectArray(json))
        return nlohmann::json {{"data", std::move(json)}};
    return nlohmann::json::object();
}

// Everything is taken by value, since the coroutine outlives the call expression while it waits.
// The order of the checks decides what is reported: a transfer failure first, then a status
// outside 200 to 299, then the size, so an oversized error page is still reported by its status.
QCoro::Task<JsonAnswer> fetchJSON(QNetworkRequest request, QString label, bool isLocalServer, CancelToken token)
{
    EngineTransfer transfer(request, "GET", {}, token);
    const QByteArray body = co_await transfer.readBody(largestListing);
    if (const std::optional<StreamFailure> failure = transfer.failure()) {
        const QString host = request.url().host(QUrl::FullyEncoded);
        co_return engineFailure(*failure, host.isEmpty() ? label : host, isLocalServer);
    }
    if (const std::optional<int> status = transfer.status(); status && (*status < 200 || *status > 299))
        co_return StreamFailure(EngineError::http(*status, errorMessage(body.left(largestListing)), label));
    if (body.size() > largestListing)
        co_return StreamFailure(EngineError::generationFailed(
            QStringLiteral("The model list from %1 is larger than %2 MB, so it wasn’t read.")
                .arg(label)
                .arg(largestListing >> 20)));
    co_return listingJson(body);
}

// Shared by fetched and given bodies. Only the common dialect is filtered and sorted; the other
// two keep the server's order and drop just the entries without an id.
QList<RemoteModel> modelsFromListing(
    ListingDialect dialect, const ListingProvider& provider, const nlohmann::json& answer)
{
    QList<RemoteModel> models;
    switch (dialect) {
    case ListingDialect::Anthropic:
        if (const nlohmann::json* entries = jsonObjectArray(&answer, "data")) {
            for (const nlohmann::json& entry : *entries) {
                if (std::optional<QString> id = jsonString(&entry, "id"))
                    models.append({.id = *id, .name = jsonString(&entry, "display_name")});
            }
        }
        break;
    case ListingDialect::Ollama:
        if (const nlohmann::json* entries = jsonObjectArray(&answer, "models")) {
            for (const nlohmann::json& entry : *entries) {
                std::optional<QString> id = jsonString(&entry, "name");
                if (!id)
                    id = jsonString(&entry, "model");
                if (id)
                    models.append({.id = *id});
            }
        }
        break;
    case ListingDialect::Compatible: {
        const nlohmann::json* entries = jsonObjectArray(&answer, "data");
        if (!entries)
            entries = jsonObjectArray(&answer, "models");
        // OpenRouter's models skip the filter by id and are sorted by display name. The filter by
        // type in parseModelEntry still applies to them.
        const bool isOpenRouter = provider.id == openRouterId;
        // Without entries the loop runs over an empty array. The conditional yields a temporary
        // copy in either case, which the range-for keeps alive until the loop ends.
        for (const nlohmann::json& entry : entries ? *entries : nlohmann::json::array()) {
            std::optional<RemoteModel> model = parseModelEntry(entry);
            if (model && (isOpenRouter || !isExcludedById(*model)))
                models.append(std::move(*model));
        }
        sortModels(models, isOpenRouter);
        break;
    }
    }
    return models;
}

QCoro::Task<Listing> fetchAnthropicModels(QString base, QString key, ListingProvider provider, CancelToken token)
{
    const Expected<QUrl, EngineError> url = listingUrl(base, QStringLiteral("/models?limit=100"), base);
    if (!url)
        co_return StreamFailure(url.error());
    QNetworkRequest request = listingRequest(*url, listingTimeout);
    // Sent also when empty; a null value would drop the header.
    request.setRawHeader("x-api-key", key.isEmpty() ? QByteArray("") : key.toUtf8());
    request.setRawHeader("anthropic-version", "2023-06-01");
    const JsonAnswer answer = co_await fetchJSON(request, QStringLiteral("Anthropic"), false, token);
    if (!answer)
        co_return answer.error();
    co_return modelsFromListing(ListingDialect::Anthropic, provider, *answer);
}

QCoro::Task<Listing> fetchOllamaModels(QString base, ListingProvider provider, CancelToken token)
{
    // Ollama's own listing lies beside "/v1", not under it: a base ending in "host/v1" is asked at
    // "host/api/tags". A base without that ending is used whole.
    const QString server = base.endsWith(u"/v1") ? base.chopped(3) : base;
    const Expected<QUrl, EngineError> url = listingUrl(server, QStringLiteral("/api/tags"), base);
    if (!url)
        co_return StreamFailure(url.error());
    const JsonAnswer answer
        = co_await fetchJSON(listingRequest(*url, ollamaTimeout), QStringLiteral("Ollama"), true, token);
    if (!answer)
        co_return answer.error();
    co_return modelsFromListing(ListingDialect::Ollama, provider, *answer);
}

QCoro::Task<Listing> fetchCompatibleModels(
    QString base, std::optional<QString> key, ListingProvider provider, CancelToken token)
{
    const Expected<QUrl, EngineError> url = listingUrl(base, QStringLiteral("/models"), base);
    if (!url)
        co_return StreamFailure(url.error());
    QNetworkRequest request = listingRequest(*url, listingTimeout);
    // An empty key counts as none and sends no header, unlike the Anthropic request, which sends
    // its key header even when empty.
    if (key && !key->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + key->toUtf8());
    const JsonAnswer answer = co_await fetchJSON(request, provider.name, provider.isLocalServer, token);
    if (!answer)
        co_return answer.error();
    co_return modelsFromListing(ListingDialect::Compatible, provider, *answer);
}

} // namespace

std::optional<QString> RemoteModel::priceText() const
{
    if (!inputPricePerMillion || !outputPricePerMillion)
        return std::nullopt;
    if (*inputPricePerMillion == 0 && *outputPricePerMillion == 0)
        return QStringLiteral("Free");
    // Three decimals below ten cents, two from there on: 0.075 gives "$0.075" and 0.4 gives
    // "$0.40". When only one of the prices is zero, it shows as "$0.000".
    const auto price = [](double value) { return QString::asprintf(value < 0.1 ? "$%.3f" : "$%.2f", value); };
    return price(*inputPricePerMillion) + QStringLiteral(" in · ") + price(*outputPricePerMillion)
        + QStringLiteral(" out per 1M tokens");
}

QList<RemoteModel> readModelListing(ListingDialect dialect, const ListingProvider& provider, QByteArrayView body)
{
    return modelsFromListing(dialect, provider, listingJson(body));
}

QCoro::Task<Listing> fetchModels(
    ListingProvider provider, QString baseUrl, std::optional<QString> key, CancelToken token)
{
    const QString base = trimmedBaseUrl(baseUrl);
    if (provider.usesAnthropicDialect)
        co_return co_await fetchAnthropicModels(base, key.value_or(QString()), provider, token);
    if (provider.id == ollamaId) {
        // Any failure here leads on to the common listing, and its error is dropped: the caller
        // sees the outcome of the second request. An empty list is a success and is returned
        // without trying further.
        Listing own = co_await fetchOllamaModels(base, provider, token);
        if (own)
            co_return own;
    }
    co_return co_await fetchCompatibleModels(base, key, provider, token);
}

QCoro::Task<bool> isReachable(QString baseUrl, CancelToken token)
{
    const std::optional<QUrl> url = webUrl(trimmedBaseUrl(baseUrl) + QStringLiteral("/models"));
    if (!url)
        co_return false;
    EngineTransfer transfer(listingRequest(*url, reachabilityTimeout), "GET", {}, token);
    // Waits for the answer to begin and leaves the body unread, since the status alone decides. If
    // none arrived, through a timeout for example, the result is false.
    co_await transfer.readable();
    const std::optional<int> status = transfer.status();
    co_return status&&* status < 500;
}

} // namespace scrivlet
