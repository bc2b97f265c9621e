/*
 * Carries one fix from its captured text to a finished result. generate() picks memories, lets
 * streamReply() feed the model's reply into the session, then cleans, diffs and records it, and
 * starts the write-back unless the session is previewed. The session and a cancel token are passed
 * along, and the token is checked again after each wait because a newer run may have cancelled
 * this one meanwhile. While the coordinator lives, each way out of generate() goes through
 * finishRun(), which undoes the working state and the sleep block set at the start.
 */
#include "fix/FixCoordinator.h"
#include "fix/FixFeedback.h"
#include "memory/MemoryContextFromItems.h"
#include "memory/MemoryStore.h"
#include "model/Preferences.h"
#include "model/PromptAssembly.h"
#include "model/ReplyCleanup.h"
#include "model/TextDiff.h"
#include "platform/EventSounds.h"
#include "platform/SleepInhibitor.h"
#include "shell/AppState.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QElapsedTimer>
#include <QPointer>

namespace scrivlet {

// A failure that is not an EngineError, such as a cancellation, gets Retry. Errors that settings
// can cure lead to the matching pane instead.
FixSession::Recovery FixCoordinator::recoveryFor(const StreamFailure& failure)
{
    const auto* error = std::get_if<EngineError>(&failure);
    if (!error)
        return FixSession::Recovery::Retry;
    switch (error->kind) {
    case EngineError::Kind::MissingKey:
    case EngineError::Kind::MissingModel:
    case EngineError::Kind::BadUrl:
    case EngineError::Kind::TextTooLong:
        return FixSession::Recovery::OpenProviders;
    case EngineError::Kind::Http:
        // A 401 or 403 means the provider refused the credentials, so the same request would fail
        // again; another status, such as 500, may pass on a second try.
        return error->status == 401 || error->status == 403 ? FixSession::Recovery::OpenProviders
                                                            : FixSession::Recovery::Retry;
    case EngineError::Kind::ModelNotDownloaded:
    case EngineError::Kind::ModelLoadFailed:
    case EngineError::Kind::OnDeviceUnavailable:
        return FixSession::Recovery::OpenModels;
    case EngineError::Kind::Unreachable:
    case EngineError::Kind::GenerationFailed:
    case EngineError::Kind::EmptyReply:
    case EngineError::Kind::Truncated:
        return FixSession::Recovery::Retry;
    }
    return FixSession::Recovery::Retry;
}

QCoro::Task<> FixCoordinator::generate(std::shared_ptr<FixSession> session, CancelToken token)
{
    // The coordinator can be destroyed during any co_await, so self is tested after each one
    // before a member is touched.
    const QPointer<FixCoordinator> self(this);
    m_services.state.setWorking(true);
    const SleepInhibitor::Cookie activity = m_services.sleepInhibitor.begin(QStringLiteral("Rewriting selected text"));
    QElapsedTimer started;
    started.start();

    // This reference stays valid across the waits because the coroutine holds its own shared
    // pointer to the session, even after m_session has moved on.
    const TextCapture& capture = session->capture();
    const bool hasOwnWords = session->customInstructions().has_value();
    const bool broad = isBroadMemoryScope(session->action().id, hasOwnWords);

    if (m_services.state.prefs().useMemory()) {
        const QList<MemoryRanker::Match> matches
            = co_await m_services.state.memory().relevant(capture.text, capture.appName, broad);
        if (!self)
            co_return;
        if (token.isCancelled()) {
            finishRun(activity, session);
            co_return;
        }
        QList<MemoryItem> memories;
        for (const MemoryRanker::Match& match : matches)
            memories.append(match.item);
        session->setMemories(memories);
    }

    std::optional<StreamFailure> failure = co_await streamReply(session, broad, token);
    if (!self)
        co_return;

    QString cleaned;
    if (!failure) {
        // A reply that is blank after cleaning becomes a failure here, so it takes the error path
        // below and never replaces the user's text.
        cleaned = cleanOutput(session->streamed(), capture.text);
        if (cleaned.trimmed().isEmpty())
            failure = EngineError::emptyReply();
    }
    if (failure || token.isCancelled()) {
        // The order matters: a run cancelled after a complete reply has no failure to dereference,
        // and the token test stops before that. A cancelled run ends without an error message.
        if (!token.isCancelled() && !std::holds_alternative<StreamCancelled>(*failure))
            failRun(session, *failure);
        finishRun(activity, session);
        co_return;
    }

    // Counts the memory lookup and the streaming, but not the diff that follows.
    session->setSeconds(double(started.nsecsElapsed()) / 1e9);
    session->setResult(cleaned);
    const TextDiff diff = co_await TextDiff::computeInBackground(capture.text, cleaned);
    if (!self)
        co_return;
    if (token.isCancelled()) {
        finishRun(activity, session);
        co_return;
    }
    session->setDiff(diff);
    session->setPhase(FixSession::Phase::done());

    QList<QUuid> used;
    for (const MemoryItem& memory : session->memories())
        used.append(memory.id);
    // Only a run that reached its result marks its memories as used; failed and cancelled ones
    // returned earlier.
    m_services.state.memory().markUsed(used);
    recordFix(*session);

    if (!session->isPreviewed()) {
        if (diff.hasChanges()) {
            // Not awaited: finishRun() below does not wait for the write-back to end.
            replaceResult(session);
        } else {
            m_services.feedback.showToast({QStringLiteral("checkmark.seal.fill"), QStringLiteral("Looks good already"),
                                              QStringLiteral("Nothing needed changing."), Toast::Style::Success},
                capture.anchorRect, Toast::successDuration, false);
        }
    } else if (m_services.state.prefs().playSound()) {
        m_services.sounds.play(EventSound::Finished);
    }
    finishRun(activity, session);
}

QCoro::Task<std::optional<StreamFailure>> FixCoordinator::streamReply(
    std::shared_ptr<FixSession> session, bool broadMemory, CancelToken token)
{
    const TextCapture& capture = session->capture();
    PromptInputs inputs;
    inputs.action = session->action();
    inputs.ownInstructions = session->customInstructions();
    // Text taken from our own window goes to the model without an app name.
    if (capture.source != TextCapture::Source::OwnApp)
        inputs.appName = capture.appName;
    inputs.text = capture.text;
    inputs.memory = memoryContext(session->memories(), broadMemory);
    inputs.keepLanguage = m_services.state.prefs().keepLanguage();
    const GenerationRequest request = makeGenerationRequest(inputs);

    Expected<std::unique_ptr<TextEngine>, EngineError> made = m_services.makeEngine(session->engineChoice());
    if (!made)
        co_return StreamFailure(made.error());
    // Declared before the stream, so it is destroyed after it and outlives the streaming.
    const std::unique_ptr<TextEngine> engine = std::move(*made);

    TextStream stream = engine->stream(request, token);
    // The limit is tested before a piece is added: with a limit of 1000 and 990 characters
    // streamed, a piece of 10 still fits, while one of 11 ends the run and is not appended.
    const qsizetype limit = replyLengthLimit(request);
    QCORO_FOREACH(const StreamItem& item, stream)
    {
        if (token.isCancelled())
            co_return StreamFailure(StreamCancelled {});
        if (const auto* piece = std::get_if<QString>(&item)) {
            // Leaving the loop drops the stream, which stops the engine.
            if (session->streamed().size() + piece->size() > limit)
                co_return StreamFailure(replyTooLong());
            session->appendStreamed(*piece);
        } else {
            co_return std::get<StreamFailure>(item);
        }
    }
    // A stream may simply end once cancelled; without this check its partial text would count as a
    // complete reply.
    if (token.isCancelled())
        co_return StreamFailure(StreamCancelled {});
    co_return std::nullopt;
}

void FixCoordinator::failRun(const std::shared_ptr<FixSession>& session, const StreamFailure& failure)
{
    const QString message = userMessage(failure);
    session->setPhase(FixSession::Phase::failed(message, recoveryFor(failure)));
    if (!session->isPreviewed()) {
        m_services.feedback.showToast({QStringLiteral("exclamationmark.triangle.fill"),
                                          QStringLiteral("Couldn’t finish"), message, Toast::Style::Warning},
            session->capture().anchorRect, Toast::warningDuration, false);
    }
    if (m_services.state.prefs().playSound())
        m_services.sounds.play(EventSound::Failed);
}

void FixCoordinator::finishRun(std::uint64_t activity, const std::shared_ptr<FixSession>& session)
{
    // Each run ends its own cookie, even when a newer run has taken over the session.
    m_services.sleepInhibitor.end(activity);
    // An older run that ends after a newer one started leaves the working state to the newer.
    if (!m_session || m_session == session)
        m_services.state.setWorking(false);
}

} // namespace scrivlet
