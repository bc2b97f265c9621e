#pragma once

// The fix coordinator over made-up surroundings: the text bridge's scene (an editor in front with
// "teh" selected in "Fix teh text"), a real application state on temporary files with a ready
// provider as the default engine, an engine that answers from a script, and panels, toasts,
// sounds and sleep inhibition that only record what they were asked.
#include "TextBridgeScene.h"
#include "core/Pause.h"
#include "core/UserDefaults.h"
#include "engines/ProviderStore.h"
#include "fix/FixCoordinator.h"
#include "fix/FixFeedback.h"
#include "fix/FixPanels.h"
#include "memory/HistoryStore.h"
#include "memory/MemoryStore.h"
#include "memory/StatsStore.h"
#include "model/ActionStore.h"
#include "model/AppRulesStore.h"
#include "model/Preferences.h"
#include "palette/PaletteChoice.h"
#include "platform/fake/FakeAccessibilitySettings.h"
#include "platform/fake/FakeApplicationDirectory.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeEventSounds.h"
#include "platform/fake/FakeSleepInhibitor.h"
#include "shell/AppState.h"
#include "shell/PermissionMonitor.h"
#include "shell/SettingsPane.h"
#include "support/AppStateFiles.h"
#include "support/SettingsFiles.h"

#include <QTemporaryDir>

namespace scrivlet::testing {

using namespace std::chrono_literals;

// What the scripted engine answers. `hold` keeps the stream waiting before its first piece until
// it is released (or the run cancelled).
struct EngineScript
{
    QStringList pieces {QStringLiteral("the")};
    std::optional<StreamFailure> failure;
    std::optional<EngineError> cannotMake;
    bool hold = false;
    // When set, the engine every run gets instead of the scripted one (a real engine on loopback).
    std::function<std::unique_ptr<TextEngine>()> realEngine;
    int made = 0;
    int piecesProduced = 0;
    QList<GenerationRequest> requests;
};

class ScriptedEngine : public TextEngine
{
public:
    explicit ScriptedEngine(EngineScript& script)
        : m_script(script)
    { }

    TextStream stream(GenerationRequest request, CancelToken token) override
    {
        m_script.requests.append(request);
        while (m_script.hold) {
            if (co_await pause(2ms, token) == PauseOutcome::Cancelled) {
                co_yield StreamItem(StreamFailure(StreamCancelled()));
                co_return;
            }
        }
        for (const QString& piece : m_script.pieces) {
            if (co_await pause(1ms, token) == PauseOutcome::Cancelled) {
                co_yield StreamItem(StreamFailure(StreamCancelled()));
                co_return;
            }
            ++m_script.piecesProduced;
            co_yield StreamItem(piece);
        }
        if (m_script.failure)
            co_yield StreamItem(*m_script.failure);
    }

private:
    EngineScript& m_script;
};

struct ShownToast
{
    ToastView view;
    std::optional<ScreenRect> anchor;
    double duration = 0;
    bool sticky = false;
};

class RecordingFeedback : public FixFeedback
{
public:
    void showToast(
        const ToastView& view, const std::optional<ScreenRect>& anchor, double duration, bool sticky) override
    {
        toasts.append({view, anchor, duration, sticky});
    }
    void hideToast() override { ++hides; }
    void askForAccessibility(std::function<void(bool)> answered) override
    {
        ++alerts;
        answered(allowsAccessibility);
    }
    void showSettings(SettingsPane pane) override { settings.append(pane); }

    std::optional<ToastView> lastToast() const
    {
        return toasts.isEmpty() ? std::nullopt : std::optional(toasts.last().view);
    }

    QList<ShownToast> toasts;
    int hides = 0;
    int alerts = 0;
    bool allowsAccessibility = false;
    QList<SettingsPane> settings;
};

class RecordingPanels : public FixPanels
{
public:
    bool isPreviewVisible() const override { return previewVisible; }
    void showPreview(const std::shared_ptr<FixSession>& session, PreviewCommands& commands) override
    {
        previewVisible = true;
        previewSessions.append(session);
        previewCommands = &commands;
        if (shows)
            shows->showPreview(session, commands);
    }
    void hidePreview() override
    {
        previewVisible = false;
        if (shows)
            shows->hidePreview();
    }

    bool isPaletteVisible() const override { return paletteVisible; }
    void hidePalette() override { paletteVisible = false; }
    void showPalette(const std::optional<TextCapture>& capture, const std::optional<CaptureRefusal>& captureRefusal,
        bool suggestsPrompt, PaletteChoiceHandler onChoose) override
    {
        paletteVisible = true;
        paletteCapture = capture;
        paletteCaptureRefusal = captureRefusal;
        paletteSuggestsPrompt = suggestsPrompt;
        paletteShown = true;
        ++paletteShows;
        paletteHandler = std::move(onChoose);
    }

    // Panels that also show every preview asked for (the program's own, for a preview on screen).
    FixPanels* shows = nullptr;
    bool previewVisible = false;
    QList<std::shared_ptr<FixSession>> previewSessions;
    PreviewCommands* previewCommands = nullptr;
    bool paletteVisible = false;
    bool paletteShown = false;
    int paletteShows = 0;
    std::optional<TextCapture> paletteCapture;
    std::optional<CaptureRefusal> paletteCaptureRefusal;
    bool paletteSuggestsPrompt = false;
    PaletteChoiceHandler paletteHandler;
};

struct CoordinatorScene : Scene
{
    SettingsFiles settingsFiles;
    QTemporaryDir folder;
    UserDefaults defaults {settingsFiles.freshPath()};
    FakeClock clock {QDateTime::currentDateTime()};
    FakeApplicationDirectory applications;
    FakeAccessibilitySettings accessibilitySettings;
    AppState state {defaults, locations(), clock, fake.accessibility};
    HotKeyCenter hotKeys {fake.shortcuts};
    RecordingFeedback feedback;
    RecordingPanels panels;
    FakeEventSounds sounds;
    FakeSleepInhibitor sleepInhibitor;
    EngineScript script;
    // When set, it makes every engine in place of the scripted one (a real model's, for a benchmark).
    std::function<std::unique_ptr<TextEngine>()> makeRealEngine;
    FixCoordinator coordinator {
        FixCoordinator::Services {state, bridge, fake.workspace, fake.clipboard, hotKeys, feedback, panels, sounds,
            sleepInhibitor, [this](const EngineChoice&) -> Expected<std::unique_ptr<TextEngine>, EngineError> {
                if (makeRealEngine)
                    return makeRealEngine();
                ++script.made;
                if (script.cannotMake)
                    return *script.cannotMake;
                if (script.realEngine)
                    return script.realEngine();
                return std::unique_ptr<TextEngine>(std::make_unique<ScriptedEngine>(script));
            }}};

    CoordinatorScene()
    {
        copies = QStringLiteral("teh");
        state.providers().setKey(QStringLiteral("sk-test-key"), QStringLiteral("openai"));
        state.prefs().setDefaultEngine(EngineChoice::provider(QStringLiteral("openai"), QString()));
        state.prefs().setReplaceMode(ReplaceMode::Instant);
        state.prefs().setUseMemory(false);
        // The made-up editor takes writes over the bus; a paste only fetches the text.
        state.prefs().setInsertMethod(InsertMethod::Accessibility);
    }

    AppStateLocations locations()
    {
        AppStateLocations made = appStateLocationsIn(QDir(folder.path()));
        made.accessibilitySettings = &accessibilitySettings;
        made.applications = &applications;
        return made;
    }

    WritingAction action(const QString& id) { return *state.actions().action(id); }

    // Starts a run and waits until it has settled: no capture, replacement or work under way.
    bool runAndSettle(const WritingAction& action, std::optional<QString> ownWords = std::nullopt,
        std::optional<TextCapture> capture = std::nullopt)
    {
        coordinator.run(action, ownWords, capture);
        return settle();
    }

    // Lets the reply held back come and the run settle; in the preview, then presses Replace and
    // lets that settle too. The session the reply came to (gone at once in instant mode); none
    // when something did not settle in time or the preview had no session.
    std::optional<std::shared_ptr<FixSession>> releaseReplyAndReplace(bool preview)
    {
        script.hold = false;
        if (!settle())
            return std::nullopt;
        std::shared_ptr<FixSession> session = coordinator.session();
        if (preview) {
            if (!session)
                return std::nullopt;
            panels.previewCommands->replace(session);
            if (!settle())
                return std::nullopt;
        }
        return session;
    }

    bool settle()
    {
        QDeadlineTimer deadline(generousTimeout);
        QTest::qWait(5);
        while ((coordinator.isCapturing() || coordinator.isReplacing() || state.isWorking()) && !deadline.hasExpired())
            QTest::qWait(5);
        QTest::qWait(5);
        return !deadline.hasExpired();
    }
};

} // namespace scrivlet::testing
