/*
 * Runs a writing action on a sample as a coroutine and publishes each stage through fields whose
 * changes are announced by changed(). run() clears the previous test and resolves an engine;
 * generate() then looks up memories, streams the reply, cleans it and computes the diff. Each test
 * has its own cancel token, so an older coroutine that wakes late finds its token cancelled and
 * leaves the newer test's fields alone. The coroutine can also wake after the tester is gone, so
 * it checks for both cases after each suspension before it touches a member.
 */
#include "settings/actions/ActionTester.h"

#include "core/Observable.h"
#include "memory/MemoryContextFromItems.h"
#include "memory/MemoryStore.h"
#include "model/Preferences.h"
#include "model/PromptAssembly.h"
#include "model/ReplyCleanup.h"
#include "model/ResultTexts.h"
#include "model/TextEngine.h"
#include "shell/AppState.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QElapsedTimer>
#include <QPointer>

namespace scrivlet {

namespace {

QString memoriesSuffixFor(qsizetype count)
{
    if (count == 0)
        return QString();
    return QStringLiteral(" · ") + memoryCountText(count);
}

// A model that answered nothing gave an empty result, which a test shows as such.
bool isEmptyReply(const StreamFailure& failure)
{
    // get_if gives null when the failure is another alternative, such as StreamCancelled, so the
    // kind is read only from an engine error.
    const auto* error = std::get_if<EngineError>(&failure);
    return error && error->kind == EngineError::Kind::EmptyReply;
}

} // namespace

const QString ActionTester::noModelMessage = QStringLiteral("Pick a model first.");

ActionTester::ActionTester(AppState& state, QObject* parent)
    : QObject(parent)
    , m_state(state)
{ }

ActionTester::~ActionTester()
{
    // Unlike stop(), this only cancels and emits nothing, so no listener is called with a tester
    // that is being destroyed.
    m_token.cancel();
}

// The shown fields are written only through here, so no change to them can miss its changed()
// signal.
template <typename Value> void ActionTester::assign(Value& field, const Value& value)
{
    if (assignIfChanged(field, value))
        emit changed();
}

void ActionTester::run(const WritingAction& action, const QString& sample)
{
    // The old test must be cancelled before the fields are cleared, or it could write into them
    // again. Each field that changes emits on its own, so listeners may see a half-cleared state.
    stop();
    assign(m_streamed, QString());
    assign(m_diff, std::optional<TextDiff>());
    assign(m_result, QString());
    assign(m_seconds, std::optional<double>());
    assign(m_error, std::optional<QString>());
    assign(m_memories, QList<MemoryItem>());

    const std::optional<EngineChoice> choice = m_state.resolvedEngine(&action);
    if (!choice) {
        assign(m_error, std::optional(noModelMessage));
        return;
    }
    // Set before generate() is called, because a QCoro task starts at once and may fail before its
    // first suspension; setting it afterwards would leave the tester running forever.
    assign(m_running, true);
    const bool plain = action.id == QLatin1String("summarize") || action.id == QLatin1String("prompt");
    assign(m_plainResult, plain);
    generate(action, *choice, sample, m_token);
}

void ActionTester::stop()
{
    m_token.cancel();
    // The coroutine keeps its copy of the cancelled token; the next test needs a new one, or it
    // would count as abandoned from the start.
    m_token = CancelToken();
    assign(m_running, false);
}

void ActionTester::fail(const QString& message)
{
    // The error goes in first, so a listener that sees the test end already finds the message.
    assign(m_error, std::optional(message));
    assign(m_running, false);
}

// The arguments are taken by value because the frame lives on after run() returns, when the
// caller's references may be gone.
QCoro::Task<> ActionTester::generate(WritingAction action, EngineChoice choice, QString sample, CancelToken token)
{
    // A stopped or replaced test, or one whose tester is gone, returns at its next step without
    // writing anything; leaving the frame lets go of the engine and its stream.
    const QPointer<ActionTester> self(this);
    const auto abandoned = [&] { return !self || token.isCancelled(); };
    AppState& state = m_state;
    QElapsedTimer started;
    started.start();

    Expected<std::unique_ptr<TextEngine>, EngineError> made = state.makeEngine(choice);
    // Nothing has been awaited yet, so this failure is already in place when run() returns.
    if (!made) {
        fail(made.error().message());
        co_return;
    }
    std::unique_ptr<TextEngine> engine = std::move(*made);

    const bool broad = isBroadMemoryScope(action.id, false);
    QList<MemoryItem> memories;
    if (state.prefs().useMemory()) {
        const QList<MemoryRanker::Match> matches = co_await state.memory().relevant(sample, std::nullopt, broad);
        if (abandoned())
            co_return;
        for (const MemoryRanker::Match& match : matches)
            memories.append(match.item);
        assign(m_memories, memories);
    }

    PromptInputs inputs;
    inputs.action = action;
    inputs.text = sample;
    inputs.memory = memoryContext(memories, broad);
    inputs.keepLanguage = state.prefs().keepLanguage();
    const GenerationRequest request = makeGenerationRequest(inputs);

    QString streamed;
    std::optional<StreamFailure> failure;
    {
        // The inner block destroys the stream before the engine that produced it is released
        // further down.
        TextStream stream = engine->stream(request, token);
        QCORO_FOREACH(const StreamItem& item, stream)
        {
            if (abandoned())
                co_return;
            // Pieces are increments, so "Gu" and then "ten" publish "Gu" and "Guten". An item that
            // isn't text is a failure and ends the loop.
            if (const auto* piece = std::get_if<QString>(&item)) {
                streamed += *piece;
                assign(m_streamed, streamed);
                continue;
            }
            failure = std::get<StreamFailure>(item);
            break;
        }
    }
    // The stream can end without delivering another item, in which case the check inside the loop
    // never ran.
    if (abandoned())
        co_return;
    // An empty reply carries on as a normal result. A cancellation that reaches this point ends
    // the test without an error message.
    if (failure && !isEmptyReply(*failure)) {
        if (std::holds_alternative<StreamCancelled>(*failure))
            assign(m_running, false);
        else
            fail(userMessage(*failure));
        co_return;
    }
    // The engine is let go before the diff, so it isn't held while that is computed in the
    // background.
    engine.reset();

    const QString result = cleanOutput(streamed, sample);
    const TextDiff diff = co_await TextDiff::computeInBackground(sample, result);
    if (abandoned())
        co_return;
    assign(m_result, result);
    assign(m_diff, std::optional(diff));
    assign(m_seconds, std::optional(double(started.nsecsElapsed()) / 1e9));
    // Running is cleared last, so a listener that waits for the end finds the result, the diff and
    // the time in place.
    assign(m_running, false);
}

QString ActionTester::memoriesSuffix() const
{
    return memoriesSuffixFor(m_memories.size());
}

QString ActionTester::memoriesToolTip() const
{
    QStringList lines;
    for (const MemoryItem& memory : m_memories)
        lines.append(QStringLiteral("• ") + memory.text);
    return lines.join(u'\n');
}

QString ActionTester::statsText(const QString& sample) const
{
    // The time is the last result field to be set, so its presence stands for a finished test.
    if (!m_seconds)
        return QString();
    return statsText(
        m_plainResult, sample, m_result, m_diff ? m_diff->changeCount() : 0, *m_seconds, m_memories.size());
}

QString ActionTester::statsText(
    bool plainResult, const QString& sample, const QString& result, int changes, double seconds, qsizetype memoryCount)
{
    // A plain result counts words, as in "40 → 12 words"; otherwise the number of changes is
    // shown, as in "3 changes".
    QString text = plainResult ? QString::number(countWords(sample)) + QStringLiteral(" → ")
            + QString::number(countWords(result)) + QStringLiteral(" words")
                               : QString::number(changes) + QStringLiteral(" changes");
    return text + QStringLiteral(" · ") + durationText(seconds) + memoriesSuffixFor(memoryCount);
}

} // namespace scrivlet
