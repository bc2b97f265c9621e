#include "model/TextEngine.h"

namespace scrivlet {

QString userMessage(const StreamFailure& failure)
{
    if (const auto* error = std::get_if<EngineError>(&failure))
        return error->message();
    if (const auto* transport = std::get_if<TransportError>(&failure))
        return transport->message;
    return {};
}

QCoro::Task<Expected<QString, StreamFailure>> TextEngine::complete(GenerationRequest request, CancelToken token)
{
    QString reply;
    TextStream pieces = stream(std::move(request), std::move(token));
    QCORO_FOREACH(const StreamItem& item, pieces)
    {
        if (const auto* failure = std::get_if<StreamFailure>(&item))
            co_return *failure;
        reply += std::get<QString>(item);
    }
    co_return reply;
}

} // namespace scrivlet
