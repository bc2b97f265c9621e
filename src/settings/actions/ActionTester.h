#pragma once

#include "core/CancelToken.h"
#include "memory/MemoryItem.h"
#include "model/EngineChoice.h"
#include "model/TextDiff.h"
#include "model/WritingAction.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace scrivlet {

class AppState;

// Tries one writing action on a sample text the way a fix would run it — the same engine choice,
// memory lookup, prompt, clean-up and word diff — without any app: the sample stands for the
// selection and no app is named. It records nothing: no history entry, no count, no memory use,
// no working state, toast, sound or sleep inhibitor. Main thread only; one test at a time.
//
// States: idle (nothing set); running (`streamed` grows, `memories` once looked up); done
// (`result`, `diff`, `seconds`); failed (`error`, with what had streamed); stopped (what had
// streamed). A stopped, replaced or destroyed test writes nothing more, and its engine is let go
// at once, so a local model's runtime is free for the next fix.
class ActionTester : public QObject
{
    Q_OBJECT

public:
    explicit ActionTester(AppState& state, QObject* parent = nullptr);
    // Stops a test still under way.
    ~ActionTester() override;

    // The reply so far, raw.
    const QString& streamed() const { return m_streamed; }
    // From the sample to the result; present once the reply is complete.
    const std::optional<TextDiff>& diff() const { return m_diff; }
    // How long the test took, from making the engine to the finished diff.
    const std::optional<double>& seconds() const { return m_seconds; }
    const std::optional<QString>& error() const { return m_error; }
    bool isRunning() const { return m_running; }
    // The cleaned reply.
    const QString& result() const { return m_result; }
    // "summarize" and "prompt" show their result as plain text, every other action a diff.
    bool showsPlainResult() const { return m_plainResult; }
    // The memories that went with the request, in ranked order.
    const QList<MemoryItem>& memories() const { return m_memories; }

    // Stops the test under way, clears what is shown and starts a test of `action` on `sample`
    // with the engine the action resolves to; without one, `error` says "Pick a model first." and
    // nothing starts. Returns at once.
    void run(const WritingAction& action, const QString& sample);
    // Stops the test under way; what it showed stays.
    void stop();

    // Nothing without memories, else " · 1 memory" or " · <n> memories".
    QString memoriesSuffix() const;
    // The memories, one per line, each as "• " and its text; empty without memories.
    QString memoriesToolTip() const;
    // The line under a finished result, for the sample as it now stands; empty before one.
    QString statsText(const QString& sample) const;

    // "<n> → <m> words" (plain results, words of the current sample and of the result) or
    // "<n> changes" (never singular), then " · " and the time ("%.1f s" under ten seconds, else
    // "%.0f s"), then the memories suffix.
    static QString statsText(bool plainResult, const QString& sample, const QString& result, int changes,
        double seconds, qsizetype memoryCount);

    static const QString noModelMessage;

signals:
    // After any change of the fields above, once per streamed piece.
    void changed();

private:
    QCoro::Task<> generate(WritingAction action, EngineChoice choice, QString sample, CancelToken token);

    template <typename Value> void assign(Value& field, const Value& value);
    void fail(const QString& message);

    AppState& m_state;
    CancelToken m_token;

    QString m_streamed;
    std::optional<TextDiff> m_diff;
    std::optional<double> m_seconds;
    std::optional<QString> m_error;
    bool m_running = false;
    QString m_result;
    bool m_plainResult = false;
    QList<MemoryItem> m_memories;
};

} // namespace scrivlet
