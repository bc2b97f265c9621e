#pragma once

#include "core/CancelToken.h"
#include "core/Expected.h"
#include "model/TextEngine.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace scrivlet {

// One model a provider offers, as its listing describes it.
struct RemoteModel
{
    QString id;
    std::optional<QString> name;
    std::optional<double> inputPricePerMillion;
    std::optional<double> outputPricePerMillion;
    std::optional<qint64> contextLength;

    // "Free", or "$0.050 in · $0.40 out per 1M tokens"; none unless both prices are known.
    std::optional<QString> priceText() const;

    bool operator==(const RemoteModel&) const = default;
};

// What a listing needs to know of a provider: the fields of its catalog definition it reads. (It
// has a constructor because GCC 12 destroys a braced aggregate argument of a coroutine twice.)
struct ListingProvider
{
    ListingProvider(QString id, QString name, bool usesAnthropicDialect, bool isLocalServer)
        : id(std::move(id))
        , name(std::move(name))
        , usesAnthropicDialect(usesAnthropicDialect)
        , isLocalServer(isLocalServer)
    { }

    QString id;
    QString name; // names the provider in errors
    bool usesAnthropicDialect = false;
    bool isLocalServer = false;
};

// The three forms of listing: Anthropic's, Ollama's own "/api/tags", and the common "/models".
enum class ListingDialect { Anthropic, Ollama, Compatible };

// The models a listing body names, filtered and sorted as fetchModels gives them; a body that is
// not a listing names none.
QList<RemoteModel> readModelListing(ListingDialect dialect, const ListingProvider& provider, QByteArrayView body);

// Asks the provider at `baseUrl` which models it offers: the Anthropic listing, Ollama's own (with
// the common listing as its fallback), or the common "/models" listing, filtered of models that
// cannot chat and sorted. Fails with EngineError (badUrl, unreachable, http), a cancellation, or a
// transport error passed through.
QCoro::Task<Expected<QList<RemoteModel>, StreamFailure>> fetchModels(
    ListingProvider provider, QString baseUrl, std::optional<QString> key, CancelToken token = {});

// Whether a server answers at `baseUrl` within a second and a half: any status below 500 counts,
// since a refused key or a missing route still shows a running server. Never fails.
QCoro::Task<bool> isReachable(QString baseUrl, CancelToken token = {});

} // namespace scrivlet
