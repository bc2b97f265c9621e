#pragma once

// An application state for trying actions: its stores on temporary files, a memory scorer on a
// thread of its own (so a memory lookup really waits), and the engines a test points actions at.
#include "core/UserDefaults.h"
#include "engines/LocalModelStore.h"
#include "engines/ProviderStore.h"
#include "memory/MemorySemantics.h"
#include "model/WritingAction.h"
#include "platform/SentenceEmbedder.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeApplicationDirectory.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeLanguageDetector.h"
#include "shell/AppState.h"
#include "support/AppStateFiles.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestModels.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>

namespace scrivlet::testing {

// One streamed piece of an OpenAI-style reply.
inline QByteArray contentChunk(const std::string& text)
{
    const nlohmann::json choice = {{"index", 0}, {"delta", {{"content", text}}}};
    return "data: " + QByteArray::fromStdString(nlohmann::json {{"choices", {choice}}}.dump());
}

// The same vector for every text, given out only while the gate is open: a test closes it to hold
// a memory lookup in the middle.
class GatedEmbedder final : public SentenceEmbedder
{
public:
    bool load() override { return true; }

    std::optional<std::vector<double>> vector(const QString&) override
    {
        m_gate.acquire();
        m_gate.release();
        return std::vector<double> {1.0, 0.5, 0.25};
    }

    // Main thread.
    void close() { m_gate.acquire(); }
    void open() { m_gate.release(); }

private:
    QSemaphore m_gate {1};
};

struct TesterScene
{
    TesterScene()
        : semantics(makeEmbedder(), detector)
    {
        detector.answer = LanguageGuess {"en", 0.99};
        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("defaults.json")));
        AppStateLocations locations = appStateLocationsIn(QDir(folder.path()));
        locations.applications = &applications;
        locations.memorySemantics = &semantics;
        state = std::make_unique<AppState>(*defaults, locations, clock, accessibility);
    }

    std::unique_ptr<SentenceEmbedder> makeEmbedder()
    {
        auto made = std::make_unique<GatedEmbedder>();
        embedder = made.get();
        return made;
    }

    // A user-added API at `baseURL` serving `model`, with `key` when given; ready to use.
    QString addCustomProvider(const QString& baseURL, const QString& model, const QString& key = QString())
    {
        const QString id = state->providers().addCustomProvider();
        ProviderConfig config = state->providers().config(id);
        config.baseURL = baseURL;
        config.model = model;
        state->providers().update(config);
        if (!key.isEmpty())
            [&] { QCOMPARE(state->providers().setKey(key, id), std::nullopt); }();
        return id;
    }

    // The built-in action with this id, set to run on `engine`.
    WritingAction action(const QString& id, const std::optional<EngineChoice>& engine) const
    {
        WritingAction action = *WritingAction::builtIn(id);
        action.engine = engine;
        return action;
    }

    EngineChoice loopbackEngine(const test::LoopbackHttpServer& server)
    {
        return EngineChoice::provider(addCustomProvider(server.baseUrl() + QStringLiteral("/v1"), "tiny"), QString());
    }

    EngineChoice localEngine(const TestModelOptions& options = {})
    {
        const std::optional<LocalModelInfo> added = state->models().addCustomModel(sharedTestModel(options));
        return EngineChoice::local(added ? added->id : QString());
    }

    QTemporaryDir folder;
    FakeClock clock {QDateTime(QDate(2026, 3, 10), QTime(14, 0))};
    FakeAccessibility accessibility;
    FakeApplicationDirectory applications;
    FakeLanguageDetector detector;
    GatedEmbedder* embedder = nullptr;
    MemorySemantics semantics;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppState> state;
};

} // namespace scrivlet::testing
