/*
 * Joins a reply stream into one string and bounds how much text is gathered. complete() derives
 * the limit from the request, then reads until the stream ends, a failure item arrives or the
 * limit is passed.
 */
#include "model/TextEngine.h"

#include <algorithm>

namespace scrivlet {

QString userMessage(const StreamFailure& failure)
{
    if (const auto* error = std::get_if<EngineError>(&failure))
        return error->message();
    if (const auto* transport = std::get_if<TransportError>(&failure))
        return transport->message;
    // Only StreamCancelled gets here.
    return {};
}

namespace {

constexpr qsizetype replyLengthPerPromptCharacter = 16;
constexpr qsizetype shortestReplyLimit = 200'000;
constexpr qsizetype longestReplyLimit = 4'000'000;

} // namespace

qsizetype replyLengthLimit(const GenerationRequest& request)
{
    const qsizetype prompt = request.system.size() + request.user.size();
    // A prompt of 1,000 characters gives 16,000, raised to 200,000; one of 100,000 gives
    // 1,600,000; from 250,000 on the cap holds.
    return std::clamp(prompt * replyLengthPerPromptCharacter, shortestReplyLimit, longestReplyLimit);
}

EngineError replyTooLong()
{
    return EngineError::generationFailed(
        QStringLiteral("The reply went on far longer than expected, so it was stopped. Nothing was changed."));
}

QCoro::Task<Expected<QString, StreamFailure>> TextEngine::complete(GenerationRequest request, CancelToken token)
{
    QString reply;
    // Must come before the next line, which moves the request away.
    const qsizetype limit = replyLengthLimit(request);
    TextStream pieces = stream(std::move(request), std::move(token));
    QCORO_FOREACH(const StreamItem& item, pieces)
    {
        if (const auto* failure = std::get_if<StreamFailure>(&item))
            co_return *failure;
        reply += std::get<QString>(item);
        if (reply.size() > limit)
            co_return StreamFailure(replyTooLong());
    }
    co_return reply;
}

} // namespace scrivlet
