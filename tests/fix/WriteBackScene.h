#pragma once

// What the write-back's desktop tests share: the real shortcut, text bridge and coordinator, a
// model on loopback that answers only once the test says so (the user acts meanwhile), and the
// apps' editors as the tests drive them with real clicks and keys. Every move waits until the app
// shows it, and a step that does not happen fails with what the app showed.
#include "app/DesktopFixFeedback.h"
#include "app/DesktopFixPanels.h"
#include "core/UserDefaults.h"
#include "engines/ProviderStore.h"
#include "fix/FixCoordinator.h"
#include "memory/HistoryStore.h"
#include "model/Preferences.h"
#include "platform/Desktop.h"
#include "platform/TextTargetApp.h"
#include "shell/AppState.h"
#include "support/AppStateFiles.h"
#include "support/DesktopDriving.h"
#include "support/EditorDriving.h"
#include "support/LoopbackHttpServer.h"
#include "support/SettingsFiles.h"

#include <QDir>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace scrivlet::test {

inline constexpr int generousTimeout = 30000;

// The editors' text: two lines, the first selected and fixed.
inline const QString twoLines = QStringLiteral("Teh meeting is at noon\nSee you thre");
inline const QString firstLine = QStringLiteral("Teh meeting is at noon");
inline const QString firstLineFixed = QStringLiteral("The meeting is at noon");
inline const QString usersClipboard = QStringLiteral("the user’s own clipboard");
// What a refusal says.
inline const QString selectionChanged = QStringLiteral("Your selection changed, so nothing was replaced");
inline const QString onTheClipboard = QStringLiteral("The fixed text is on your clipboard. Paste it with Ctrl+V.");

class TargetEditor final : public Editor
{
public:
    // `onTheBus`: the field is looked for on the accessibility bus before the test goes on.
    TargetEditor(TextTargetApp& target, bool onTheBus, QString field = QStringLiteral("editor"))
        : m_target(target)
        , m_onTheBus(onTheBus)
        , m_field(std::move(field))
    { }

    bool prepare(const QString& text, int start, int end) override
    {
        const bool ready
            = m_onTheBus ? m_target.setWithFocus(m_field, text, start, end) : m_target.set(m_field, text, start, end);
        if (!ready)
            qWarning() << "the target did not come up with its text selected; it shows" << shown();
        return ready;
    }
    std::optional<QString> read() override { return m_target.text(m_field); }
    std::optional<EditorSelection> selection() override
    {
        const std::optional<QJsonObject> reply = m_target.command({{"command", "selection"}, {"field", m_field}});
        if (!reply)
            return std::nullopt;
        return EditorSelection {reply->value("start").toInt(), reply->value("end").toInt()};
    }
    std::optional<QPoint> point(int offset) override { return m_target.point(offset); }
    QString window() override { return QString::number(m_target.window()); }

private:
    TextTargetApp& m_target;
    bool m_onTheBus;
    QString m_field;
};

// The apps the write-back tests fix text in, each with its editor: the Qt and GTK targets and
// Chromium with its accessibility on, read over the bus; the Tk target and Chromium without it,
// read by copying.
struct EditorApps
{
    TextTargetApp qt;
    TextTargetApp gtk;
    TextTargetApp tk;
    TargetEditor qtEditor {qt, true};
    TargetEditor gtkEditor {gtk, true};
    TargetEditor tkEditor {tk, false};
    std::unique_ptr<BrowserEditor> chromium;
    std::unique_ptr<BrowserEditor> chromiumOnTheBus;

    // Starts them with the accessibility bus on (Chromium's only with `browsers`); false, with a
    // warning, when one did not come up.
    bool start(const QString& folder, bool browsers = true)
    {
        if (!switchAccessibilityOn(generousTimeout) || !qt.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET))
            || !gtk.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_GTK_TEXT_TARGET)})
            || !tk.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_TK_TEXT_TARGET)})) {
            qWarning() << "a text target did not start";
            return false;
        }
        if (!browsers)
            return true;
        if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty()) {
            qWarning() << "Chromium is not installed (scripts/setup.sh installs it)";
            return false;
        }
        chromium = std::make_unique<BrowserEditor>(folder + QStringLiteral("/chromium"), Browser::Chromium);
        chromiumOnTheBus = std::make_unique<BrowserEditor>(
            folder + QStringLiteral("/chromium-on-the-bus"), Browser::ChromiumOnTheBus);
        return true;
    }

    Editor& editor(const QString& app)
    {
        if (app == u"Qt")
            return qtEditor;
        if (app == u"GTK")
            return gtkEditor;
        if (app == u"Tk")
            return tkEditor;
        if (app == u"Chromium on the bus")
            return *chromiumOnTheBus;
        return *chromium;
    }
};

// The fix pipeline on the desktop with a model on loopback that keeps every request waiting
// while `modelWaits` (the user acts meanwhile), then answers `reply` to it.
class WriteBackScene
{
public:
    explicit WriteBackScene(QString reply)
        : m_reply(std::move(reply))
    { }

    // False, with a warning, when a part did not come up.
    bool start()
    {
        m_model.setHandler([this](const LoopbackRequest&) {
            if (!modelWaits)
                return LoopbackResponse::chatReply(m_reply);
            LoopbackResponse waiting;
            waiting.answers = false;
            return waiting;
        });
        m_defaults = std::make_unique<UserDefaults>(m_settingsFiles.freshPath());
        state = std::make_unique<AppState>(*m_defaults, scrivlet::testing::appStateLocationsIn(QDir(folder.path())),
            systemClock(), Desktop::system().accessibility);
        state->prefs().setUseMemory(false);
        state->prefs().setPlaySound(false);
        const QString provider = state->providers().addCustomProvider();
        ProviderConfig config = state->providers().config(provider);
        config.baseURL = m_model.baseUrl() + QStringLiteral("/v1");
        config.model = QStringLiteral("exact");
        state->providers().update(config);
        if (state->providers().setKey(QStringLiteral("sk-write-back-test"), provider))
            return false;
        state->prefs().setDefaultEngine(EngineChoice::provider(provider, QString()));
        return pipeline.start(*state, feedback);
    }

    void stop() { pipeline.stop(); }

    // Presses the fix's shortcut with the pointer parked away from `editor`'s window and waits
    // until the model is asked; what happened instead, when it was not.
    QString pressShortcutUntilTheModelIsAsked(Editor& editor)
    {
        modelWaits = true;
        feedback.last.clear();
        feedback.titles.clear();
        const qsizetype requestsBefore = m_model.requests().size();
        if (!parkPointerAwayFrom(editor.window()))
            return QStringLiteral("the pointer did not move away from the app");
        pressKeys(QStringLiteral("ctrl+alt+g"));
        const bool asked = QTest::qWaitFor(
            [&] { return m_model.requests().size() > requestsBefore || !feedback.last.isEmpty(); }, generousTimeout);
        if (m_model.requests().size() > requestsBefore)
            return {};
        if (!asked)
            return QStringLiteral("after Ctrl+Alt+G nothing happened: no request, no toast (%1; toasts: %2)")
                .arg(pipeline.coordinator->isCapturing() ? QStringLiteral("still capturing")
                                                         : QStringLiteral("not capturing"),
                    feedback.titles.join(QStringLiteral(", ")));
        return QStringLiteral("after Ctrl+Alt+G the model was not asked: “%1”").arg(feedback.last);
    }

    // What the model answers from now on.
    void setReply(const QString& reply) { m_reply = reply; }

    // Lets the model answer the request that waits.
    void answer()
    {
        modelWaits = false;
        m_model.answerWaiting(LoopbackResponse::chatReply(m_reply));
    }

    // Waits until the run is over: recorded, nothing under way, and the user told.
    bool waitForTheEnd(qsizetype recordsBefore)
    {
        return QTest::qWaitFor(
            [&] {
                return state->history().records().size() > recordsBefore && !pipeline.coordinator->isReplacing()
                    && !state->isWorking() && !feedback.last.isEmpty();
            },
            generousTimeout);
    }

    // For a fix recorded as made that `editor` does not show: what the user was told, and what the
    // app shows instead.
    QString notShownIn(Editor& editor)
    {
        return QStringLiteral("said “%1” with the record replaced; the app shows ").arg(feedback.last) + editor.shown();
    }

    // A run a failed step left behind is closed, for the next.
    void cleanUp()
    {
        if (pipeline.coordinator->session())
            pipeline.coordinator->closePreview(true);
        answer();
        if (!QTest::qWaitFor(
                [&] { return !pipeline.coordinator->isReplacing() && !state->isWorking(); }, generousTimeout))
            qWarning() << "the run was still under way after the row";
    }

    QTemporaryDir folder;
    std::unique_ptr<AppState> state;
    WatchedFeedback feedback;
    DesktopFixPipeline pipeline;
    bool modelWaits = true;

private:
    QString m_reply;
    scrivlet::testing::SettingsFiles m_settingsFiles;
    LoopbackHttpServer m_model;
    std::unique_ptr<UserDefaults> m_defaults;
};

} // namespace scrivlet::test
