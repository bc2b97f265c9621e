#pragma once

// Editors as the desktop tests and the apps check drive them with real clicks and keys: what an
// editor shows (its text, its selection, where a character is on the screen), and browsers that
// show a text area of ours and tell its state through their window's title.
#include "platform/Desktop.h"
#include "support/DesktopDriving.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QUrl>

#include <optional>

namespace scrivlet::test {

// How long an editor is given to come up, and to show what it was sent.
inline constexpr int editorTimeout = 30000;

// Ends a program started for a test: asked to quit, then killed when it does not.
inline void endProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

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

// The browsers a page of ours is fixed in: Firefox ESR, and Chromium with its renderer's
// accessibility off (nothing of the page is on the bus, so its selection is read and written by
// copying and pasting) or on (its text area is read and selected over the bus).
enum class Browser { Firefox, Chromium, ChromiumOnTheBus };

// Firefox without its first-run pages and anything that would reach the network.
inline const QByteArray firefoxPreferences = R"(
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.auto", false);
user_pref("app.normandy.enabled", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("browser.newtabpage.enabled", false);
user_pref("accessibility.force_disabled", 0);
)";

// A browser's program and the arguments it starts with on a fresh profile in the folder
// `profile`, before those that name the page.
struct BrowserCommand
{
    QString program;
    QStringList arguments;
};

// None when Firefox's preferences could not be written into the profile.
inline std::optional<BrowserCommand> browserCommand(Browser browser, const QString& profile)
{
    QDir().mkpath(profile);
    if (browser == Browser::Firefox) {
        QFile preferences(profile + QStringLiteral("/user.js"));
        if (!preferences.open(QIODevice::WriteOnly)
            || preferences.write(firefoxPreferences) != firefoxPreferences.size())
            return std::nullopt;
        return BrowserCommand {
            QStringLiteral("firefox-esr"), {QStringLiteral("--no-remote"), QStringLiteral("--profile"), profile}};
    }
    QStringList arguments {QStringLiteral("--no-sandbox"), QStringLiteral("--no-first-run"),
        QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"), QStringLiteral("--user-data-dir=") + profile};
    if (browser == Browser::ChromiumOnTheBus)
        arguments.append(QStringLiteral("--force-renderer-accessibility"));
    return BrowserCommand {QStringLiteral("chromium"), arguments};
}

// A browser showing a page with one text area in a monospaced font; every change of its text or
// selection, where the window is and the keys the page was sent go into the window's title, where
// this program reads them (a window's title is cut short past a length: F8 empties the list of
// keys). F9 keeps the page busy for 1.5 s, F10 for 3 s, from right after the title has told of
// the key.
class BrowserEditor final : public Editor
{
public:
    BrowserEditor(const QString& folder, Browser browser)
        : m_folder(folder)
        , m_browser(browser)
    {
        QDir().mkpath(m_folder);
    }
    ~BrowserEditor() override { stop(); }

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
        const QString address = QUrl::fromLocalFile(pagePath).toString();
        const std::optional<BrowserCommand> command
            = browserCommand(m_browser, QDir(m_folder).filePath(QStringLiteral("profile-%1").arg(++m_profiles)));
        if (!command) {
            qWarning() << "the browser's profile was not written";
            return false;
        }
        QStringList arguments = command->arguments;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (m_browser == Browser::Firefox) {
            // Firefox joins the accessibility bus only when told to.
            environment.insert(QStringLiteral("GNOME_ACCESSIBILITY"), QStringLiteral("1"));
            arguments.append(address);
        } else {
            arguments += {QStringLiteral("--window-position=0,0"), QStringLiteral("--window-size=700,300"),
                QStringLiteral("--app=") + address};
        }
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(command->program, arguments);
        if (!m_process.waitForStarted(editorTimeout)) {
            qWarning() << command->program << "did not start";
            return false;
        }
        // Its own window, not one of the browser it replaced that is still closing.
        const QStringList windows = searchWindows({QStringLiteral("--all"), QStringLiteral("--pid"),
            QString::number(m_process.processId()), QStringLiteral("--name"), QStringLiteral("STATE:")});
        if (windows.isEmpty()) {
            qWarning() << "no window of" << command->program << "showed the page";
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
            editorTimeout);
        // Where the page is on the screen, from the page itself: the pointer moved over the window
        // once the window manager has placed it, and the page tells where its event was, on the
        // screen and in the page. Neither the window's frame nor the browser's own bar is guessed.
        // A browser still starting up may let a move go by, and a window manager may place the
        // window again: the moves are repeated until the page tells of one while the window
        // stays where it was.
        std::optional<QRect> placed;
        const QDeadlineTimer deadline(editorTimeout);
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
                << command->program << "window" << m_window << "at" << (placed ? *placed : QRect()) << "reads"
                << Desktop::system().workspace.windowTitle(m_window.toULongLong()).value_or(QStringLiteral("nothing"));
            return false;
        }
        // On the bus, the text area is there with the focus and its selection, as a fix reads it.
        const bool onTheBus = m_browser == Browser::Chromium
            || QTest::qWaitFor(
                [&] {
                    const AccessibleElementPointer focused = Desktop::system().accessibility.focusedElement();
                    return focused && focused->processId() == m_process.processId() && focused->value() == text
                        && focused->selectedRange() == TextRange {start, end - start};
                },
                editorTimeout);
        if (!onTheBus)
            qWarning() << command->program << "text area did not come up focused on the bus; it shows" << shown();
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
  if (event.key === 'F8') {
    keys.length = 0;
    report();
    return;
  }
  if (!['Shift', 'Control', 'Alt', 'Meta'].includes(event.key))
    keys.push((event.ctrlKey ? 'ctrl+' : '') + (event.shiftKey ? 'shift+' : '') + event.key.toLowerCase());
  report();
  if (event.key === 'F2') {
    // The last word selected by the page itself, which then keeps busy: the browser tells the bus
    // of that selection only once the page is done.
    setTimeout(() => {
      field.setSelectionRange(field.value.lastIndexOf(' ') + 1, field.value.length);
      const until = Date.now() + 3000;
      while (Date.now() < until) { }
    }, 0);
    return;
  }
  const busy = { F9: 1500, F10: 3000 }[event.key];
  if (!busy)
    return;
  // Busy from the next task on, once the title has told of the key.
  setTimeout(() => {
    const until = Date.now() + busy;
    while (Date.now() < until) { }
  }, 0);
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

    void stop() { endProcess(m_process); }

    QString m_folder;
    Browser m_browser;
    QString m_text;
    QProcess m_process;
    QString m_window;
    int m_profiles = 0;
};

} // namespace scrivlet::test
