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
#include "support/LoopbackHttpServer.h"
#include "support/SettingsFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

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

// The user's hand: the pointer to `point`, then `times` clicks of the left button. A user's
// clicks of two separate moves are never taken for one double click: a click on the spot of the
// last one, sooner than the toolkits' double-click time (400 ms) after it, waits out the rest.
inline void click(const QPoint& point, int times)
{
    static QElapsedTimer sinceLast;
    static QPoint last;
    constexpr qint64 doubleClickTime = 500;
    if (sinceLast.isValid() && (point - last).manhattanLength() < 10 && sinceLast.elapsed() < doubleClickTime)
        QTest::qWait(int(doubleClickTime - sinceLast.elapsed()));
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
        QString::number(point.y()), QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(times),
        QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")});
    last = point;
    sinceLast.start();
}

// A selection as an editor shows it, in code points; start == end for a caret.
struct EditorSelection
{
    int start = 0;
    int end = 0;

    bool isCaret() const { return start == end; }
    bool operator==(const EditorSelection&) const = default;
};

// One app's editor as the tests drive it.
class Editor
{
public:
    virtual ~Editor() = default;
    // Brings the app to the front with `text` in its editor and [start, end) selected; false,
    // with a warning that says what it showed, when it did not come up so.
    virtual bool prepare(const QString& text, int start, int end) = 0;
    virtual std::optional<QString> read() = 0;
    virtual std::optional<EditorSelection> selection() = 0;
    // Where the editor's character at `offset` is on the screen.
    virtual std::optional<QPoint> point(int offset) = 0;
    // The app's window, as xdotool names it.
    virtual QString window() = 0;

    // What the editor shows now, for a failure's message.
    QString shown()
    {
        const std::optional<EditorSelection> selected = selection();
        return QStringLiteral("“%1”, selected %2")
            .arg(read().value_or(QStringLiteral("(unreadable)")),
                selected ? QStringLiteral("%1–%2").arg(selected->start).arg(selected->end) : QStringLiteral("?"));
    }
};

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

// Chromium, with its renderer's accessibility on or off. Off, nothing of the page is on the bus,
// so its selection is read and written by copying and pasting; on, its text area is read and
// selected over the bus. A text area fills the page in a monospaced font; every change of its
// text or selection, where the window is and the keys the page was sent go into the window's
// title, where this program reads them. F9 keeps the page busy for 1.5 s, F10 for 3 s.
class ChromiumEditor final : public Editor
{
public:
    ChromiumEditor(const QString& folder, bool onTheBus)
        : m_folder(folder)
        , m_onTheBus(onTheBus)
    {
        QDir().mkpath(m_folder);
    }
    ~ChromiumEditor() override { stop(); }

    bool prepare(const QString& text, int start, int end) override
    {
        stop();
        const QString pagePath = QDir(m_folder).filePath(QStringLiteral("page.html"));
        QFile file(pagePath);
        const QByteArray written = page(text, start, end);
        if (!file.open(QIODevice::WriteOnly) || file.write(written) != written.size())
            return false;
        file.close();
        m_text = text;
        const QString profile = QDir(m_folder).filePath(QStringLiteral("profile-%1").arg(++m_profiles));
        QDir().mkpath(profile);
        m_browser.setStandardOutputFile(QProcess::nullDevice());
        m_browser.setStandardErrorFile(QProcess::nullDevice());
        QStringList arguments {QStringLiteral("--no-sandbox"), QStringLiteral("--no-first-run"),
            QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
            QStringLiteral("--disable-sync"), QStringLiteral("--user-data-dir=") + profile,
            QStringLiteral("--window-position=0,0"), QStringLiteral("--window-size=700,300"),
            QStringLiteral("--app=") + QUrl::fromLocalFile(pagePath).toString()};
        if (m_onTheBus)
            arguments.append(QStringLiteral("--force-renderer-accessibility"));
        m_browser.start(QStringLiteral("chromium"), arguments);
        if (!m_browser.waitForStarted(generousTimeout)) {
            qWarning() << "Chromium did not start";
            return false;
        }
        // Its own window, not one of the browser it replaced that is still closing.
        const QStringList windows = searchWindows({QStringLiteral("--all"), QStringLiteral("--pid"),
            QString::number(m_browser.processId()), QStringLiteral("--name"), QStringLiteral("STATE:")});
        if (windows.isEmpty()) {
            qWarning() << "no window of Chromium's showed the page";
            return false;
        }
        m_window = windows.first();
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window});
        const EditorSelection wanted {start, end};
        const bool ready = QTest::qWaitFor(
            [&] {
                const std::optional<QJsonObject> now = state();
                return now && selectionOf(*now) == wanted;
            },
            generousTimeout);
        // Where the page is on the screen, from the page itself: the pointer moved over the window
        // once the window manager has placed it, and the page tells where its event was, on the
        // screen and in the page. Neither the window's frame nor the browser's own bar is guessed.
        // A browser still starting up may let a move go by, and a window manager may place the
        // window again: the moves are repeated until the page tells of one while the window
        // stays where it was.
        std::optional<QRect> placed;
        const QDeadlineTimer deadline(generousTimeout);
        bool located = false;
        while (ready && !located && !deadline.hasExpired()) {
            placed = windowGeometry(m_window);
            if (!placed) {
                QTest::qWait(100);
                continue;
            }
            // Moved twice, so that a pointer already there moves all the same.
            for (const QPoint& to : {placed->center() + QPoint(5, 5), placed->center()})
                xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(to.x()),
                    QString::number(to.y())});
            located = QTest::qWaitFor(
                          [&] {
                              const std::optional<QJsonObject> now = state();
                              return now && now->contains("pageX")
                                  && now->value("pointerX").toInt() == placed->center().x()
                                  && now->value("pointerY").toInt() == placed->center().y();
                          },
                          2000)
                && windowGeometry(m_window) == placed;
        }
        if (!located) {
            qWarning()
                << "Chromium's window" << m_window << "at" << (placed ? *placed : QRect()) << "reads"
                << Desktop::system().workspace.windowTitle(m_window.toULongLong()).value_or(QStringLiteral("nothing"));
            return false;
        }
        // On the bus, the text area is there with the focus and its selection, as a fix reads it.
        const bool onTheBus = !m_onTheBus
            || QTest::qWaitFor(
                [&] {
                    const AccessibleElementPointer focused = Desktop::system().accessibility.focusedElement();
                    return focused && focused->processId() == m_browser.processId() && focused->value() == text
                        && focused->selectedRange() == TextRange {start, end - start};
                },
                generousTimeout);
        if (!onTheBus)
            qWarning() << "Chromium's text area did not come up focused on the bus; it shows" << shown();
        return onTheBus;
    }

    std::optional<QString> read() override
    {
        const std::optional<QJsonObject> now = state();
        return now ? std::optional(now->value("value").toString()) : std::nullopt;
    }

    std::optional<EditorSelection> selection() override
    {
        const std::optional<QJsonObject> now = state();
        return now ? std::optional(selectionOf(*now)) : std::nullopt;
    }

    std::optional<QPoint> point(int offset) override
    {
        const std::optional<QJsonObject> now = state();
        if (!now)
            return std::nullopt;
        const QString before = m_text.left(offset);
        const qsizetype line = before.count(QLatin1Char('\n'));
        const qsizetype column = offset - (before.lastIndexOf(QLatin1Char('\n')) + 1);
        const double advance = now->value("advance").toDouble();
        return QPoint(int(now->value("pageX").toDouble() + 20 + (double(column) + 0.5) * advance),
            int(now->value("pageY").toDouble() + 20 + (double(line) + 0.5) * now->value("line").toDouble()));
    }

    QString window() override { return m_window; }

    // The keys the page was sent, modifiers alone left out: "c", "ctrl+shift+c".
    QStringList keys()
    {
        QStringList sent;
        const std::optional<QJsonObject> now = state();
        for (const QJsonValue key : now ? now->value("keys").toArray() : QJsonArray())
            sent.append(key.toString());
        return sent;
    }

private:
    static QByteArray page(const QString& text, int start, int end)
    {
        QByteArray html = R"(<!doctype html><meta charset="utf-8"><title>-</title>
<style>
  html, body { margin: 0; padding: 0; }
  textarea { position: absolute; left: 20px; top: 20px; width: 600px; height: 120px; margin: 0;
             padding: 0; border: 0; outline: 0; resize: none; font: 20px/30px monospace; }
</style>
<textarea id="field"></textarea>
<script>
const field = document.getElementById('field');
field.value = TEXT;
const measure = document.createElement('canvas').getContext('2d');
measure.font = '20px monospace';
// Where the page's top left corner is on the screen, once the pointer has moved over it.
let located = {};
function report() {
  document.title = 'STATE:' + JSON.stringify(Object.assign({
    value: field.value, start: field.selectionStart, end: field.selectionEnd,
    advance: measure.measureText('m').width, line: 30, keys }, located));
}
const keys = [];
document.addEventListener('mousemove', event => {
  located = { pageX: event.screenX - event.clientX, pageY: event.screenY - event.clientY,
              pointerX: event.screenX, pointerY: event.screenY };
  report();
});
for (const event of ['input', 'select', 'selectionchange', 'keyup', 'mouseup'])
  document.addEventListener(event, report);
document.addEventListener('keydown', event => {
  if (!['Shift', 'Control', 'Alt', 'Meta'].includes(event.key))
    keys.push((event.ctrlKey ? 'ctrl+' : '') + (event.shiftKey ? 'shift+' : '') + event.key.toLowerCase());
  report();
  const busy = { F9: 1500, F10: 3000 }[event.key];
  if (!busy)
    return;
  const until = Date.now() + busy;
  while (Date.now() < until) { }
});
window.addEventListener('load', () => {
  field.focus();
  field.setSelectionRange(START, END);
  report();
});
</script>
)";
        html.replace("TEXT", QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
        html.replace("START", QByteArray::number(start));
        html.replace("END", QByteArray::number(end));
        return html;
    }

    static EditorSelection selectionOf(const QJsonObject& state)
    {
        return {state.value("start").toInt(), state.value("end").toInt()};
    }

    // What the page last wrote into its title.
    std::optional<QJsonObject> state()
    {
        const QString title = Desktop::system().workspace.windowTitle(m_window.toULongLong()).value_or(QString());
        const qsizetype start = title.indexOf(QStringLiteral("STATE:"));
        if (start < 0)
            return std::nullopt;
        // The browser may add its own name after the page's title.
        const qsizetype end = title.lastIndexOf(QLatin1Char('}'));
        const QJsonDocument parsed = QJsonDocument::fromJson(title.mid(start + 6, end - start - 5).toUtf8());
        return parsed.isObject() ? std::optional(parsed.object()) : std::nullopt;
    }

    void stop()
    {
        if (m_browser.state() == QProcess::NotRunning)
            return;
        m_browser.terminate();
        if (!m_browser.waitForFinished(5000)) {
            m_browser.kill();
            m_browser.waitForFinished(5000);
        }
    }

    QString m_folder;
    bool m_onTheBus;
    QString m_text;
    QProcess m_browser;
    QString m_window;
    int m_profiles = 0;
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
    std::unique_ptr<ChromiumEditor> chromium;
    std::unique_ptr<ChromiumEditor> chromiumOnTheBus;

    // Starts them with the accessibility bus on; false, with a warning, when one did not come up.
    bool start(const QString& folder)
    {
        if (!switchAccessibilityOn(generousTimeout) || !qt.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET))
            || !gtk.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_GTK_TEXT_TARGET)})
            || !tk.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_TK_TEXT_TARGET)})) {
            qWarning() << "a text target did not start";
            return false;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty()) {
            qWarning() << "Chromium is not installed (scripts/setup.sh installs it)";
            return false;
        }
        chromium = std::make_unique<ChromiumEditor>(folder + QStringLiteral("/chromium"), false);
        chromiumOnTheBus = std::make_unique<ChromiumEditor>(folder + QStringLiteral("/chromium-on-the-bus"), true);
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
