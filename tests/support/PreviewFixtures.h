#pragma once

#include "palette/PreviewCommands.h"
#include "shell/FixSession.h"

#include <QStringList>

#include <memory>

namespace scrivlet::testing {

// Records every call the preview makes, one line each: "replace", "copy", "retry",
// "switch shorter", "custom make it pop", "recovery 1", "close cancel".
class RecordingPreviewCommands final : public PreviewCommands
{
public:
    QStringList calls;

    void replace(const std::shared_ptr<FixSession>& session) override { record(QStringLiteral("replace"), session); }
    void copyResult(const std::shared_ptr<FixSession>& session) override { record(QStringLiteral("copy"), session); }
    void switchAction(const WritingAction& action, const std::shared_ptr<FixSession>& session) override
    {
        record(QStringLiteral("switch ") + action.id, session);
    }
    void runCustom(const QString& request, const std::shared_ptr<FixSession>& session) override
    {
        record(QStringLiteral("custom ") + request, session);
    }
    void retry(const std::shared_ptr<FixSession>& session) override { record(QStringLiteral("retry"), session); }
    void handleRecovery(FixSession::Recovery recovery, const std::shared_ptr<FixSession>& session) override
    {
        record(QStringLiteral("recovery ") + QString::number(int(recovery)), session);
    }
    void closePreview(bool cancel) override
    {
        calls << (cancel ? QStringLiteral("close cancel") : QStringLiteral("close"));
    }

    // The session of every call that takes one, in order.
    QList<std::shared_ptr<FixSession>> sessions;

private:
    void record(const QString& call, const std::shared_ptr<FixSession>& session)
    {
        calls << call;
        sessions << session;
    }
};

inline EngineDescription localEngine()
{
    EngineDescription engine;
    engine.name = QStringLiteral("Qwen3 1.7B Instruct");
    engine.shortName = QStringLiteral("Qwen3 1.7B");
    engine.place = QStringLiteral("On this computer");
    engine.kind = EngineDescription::Kind::Local;
    engine.colorHex = QStringLiteral("7A5AF8");
    engine.letter = QStringLiteral("Q");
    return engine;
}

inline EngineDescription cloudEngine()
{
    EngineDescription engine;
    engine.name = QStringLiteral("claude-haiku-4-5");
    engine.shortName = QStringLiteral("Haiku 4.5");
    engine.place = QStringLiteral("Anthropic");
    engine.destination = QStringLiteral("api.anthropic.com");
    engine.kind = EngineDescription::Kind::Cloud;
    engine.colorHex = QStringLiteral("D97757");
    engine.letter = QStringLiteral("A");
    return engine;
}

// A run of the built-in action with this id on `text`, as the coordinator starts it ("prompt" and
// "summarize" without own words open on the clean result).
inline std::shared_ptr<FixSession> previewSession(const QString& actionID,
    const QString& text = QStringLiteral("Teh cat sat."), std::optional<QString> instructions = std::nullopt,
    EngineDescription engine = localEngine())
{
    TextCapture capture;
    capture.text = text;
    capture.appName = QStringLiteral("Notes");
    const bool hidesChanges
        = !instructions && (actionID == QLatin1String("prompt") || actionID == QLatin1String("summarize"));
    auto session = std::make_shared<FixSession>(capture, *WritingAction::builtIn(actionID), std::move(instructions),
        EngineChoice::local(QStringLiteral("qwen3-1.7b")), std::move(engine));
    session->setShowChanges(!hidesChanges);
    return session;
}

// A "fix" run on a terminal's selection, which is never written back.
inline std::shared_ptr<FixSession> terminalSession()
{
    TextCapture capture;
    capture.text = QStringLiteral("Teh cat sat.");
    capture.appName = QStringLiteral("XTerm");
    capture.source = TextCapture::Source::Terminal;
    return std::make_shared<FixSession>(capture, *WritingAction::builtIn(QStringLiteral("fix")), std::nullopt,
        EngineChoice::local(QStringLiteral("qwen3-1.7b")), localEngine());
}

// Finishes the session with `result`, diffed against its captured text.
inline void finish(FixSession& session, const QString& result, double seconds = 1.24)
{
    session.setStreamed(result);
    session.setResult(result);
    session.setDiff(TextDiff(session.capture().text, result));
    session.setSeconds(seconds);
    session.setPhase(FixSession::Phase::done());
}

} // namespace scrivlet::testing
